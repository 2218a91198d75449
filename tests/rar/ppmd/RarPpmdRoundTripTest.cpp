// PPMd blocks made by the tests' encoder (our model behind a range encoder) decode to what went
// in: one block or several going on with one model, every order RAR can code, a model that
// runs out of memory and restarts.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "PpmdTestData.h"
#include "PpmdTestEncoder.h"

namespace tarnwick::testing {
namespace {

using rar29::PpmdStart;
using rar29::RarPpmd;

struct RoundTripCase {
    std::string name;
    std::vector<PpmdBlockSpec> blocks;
    bool restarts = false;  // the content outgrows the model's memory
};

std::vector<std::uint8_t> Text(const char* text) {
    return std::vector<std::uint8_t>(text, text + std::char_traits<char>::length(text));
}

// 16 MiB of memory unless told: more than any content here but the ones meant to outgrow it.
PpmdBlockSpec Block(std::vector<std::uint8_t> content, unsigned orderBits = 5, bool reset = true,
                    unsigned memoryByte = 15) {
    PpmdBlockSpec block;
    block.content = std::move(content);
    block.orderBits = orderBits;
    block.reset = reset;
    block.memoryByte = memoryByte;
    return block;
}

void PrintTo(const RoundTripCase& test, std::ostream* out) {
    *out << test.name;
}

std::vector<RoundTripCase> Cases() {
    std::vector<RoundTripCase> cases;
    cases.push_back({"Empty", {Block({})}});
    cases.push_back({"OneByte", {Block({0x41})}});
    cases.push_back({"Text", {Block(WordText(200000, 1))}});
    cases.push_back({"Noise", {Block(NoiseBytes(100000, 2))}});
    cases.push_back({"LongRuns", {Block(LongRuns(300000))}});
    cases.push_back({"Order2", {Block(WordText(50000, 3), 1)}});
    cases.push_back({"Order16", {Block(WordText(50000, 4), 15)}});
    cases.push_back({"Order19", {Block(WordText(50000, 5), 16)}});
    cases.push_back({"Order64", {Block(WordText(100000, 6), 31)}});
    // 1 MiB of memory gives the text area 128 KiB: text of many contexts fills it.
    cases.push_back({"OutgrowsMemory", {Block(WordText(1000000, 7), 31, true, 0)}, true});
    cases.push_back({"NoiseOutgrowsMemory", {Block(NoiseBytes(150000, 8), 7, true, 0)}, true});

    std::vector<PpmdBlockSpec> going{Block(WordText(30000, 9)), Block(Text("then "), 5, false),
                                     Block(NoiseBytes(3000, 10), 5, false),
                                     Block(WordText(30000, 11), 5, false)};
    going[2].newEscape = 0x7F;
    cases.push_back({"BlocksGoOnWithOneModel", going});

    std::vector<PpmdBlockSpec> resets{Block(WordText(20000, 12), 3), Block(Text("fresh"), 9)};
    resets[1].memoryByte = 0;
    resets[1].newEscape = 0;
    cases.push_back({"SecondBlockResets", resets});
    return cases;
}

class RarPpmdRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RarPpmdRoundTrip, DecodesWhatWentIn) {
    const RoundTripCase& test = GetParam();
    PpmdTestEncoder encoder;
    for (const PpmdBlockSpec& block : test.blocks) encoder.AddBlock(block);
    EXPECT_EQ(encoder.Model().Restarts() > 0, test.restarts);

    SpanSource source(encoder.Bytes());
    RarPpmd decoder;
    int escape = 2;
    for (std::size_t b = 0; b < test.blocks.size(); ++b) {
        const PpmdBlockSpec& block = test.blocks[b];
        ASSERT_EQ(decoder.StartBlock(source, escape), PpmdStart::Ok) << "block " << b;
        if (block.newEscape) {
            EXPECT_EQ(escape, *block.newEscape) << "block " << b;
        }
        std::vector<std::uint8_t> decoded;
        decoded.reserve(block.content.size());
        for (std::size_t i = 0; i < block.content.size(); ++i) {
            const int byte = decoder.DecodeByte(source);
            ASSERT_GE(byte, 0) << "block " << b << " byte " << i;
            decoded.push_back(static_cast<std::uint8_t>(byte));
        }
        ASSERT_TRUE(decoded == block.content) << "block " << b;
    }
    // Each block's decoder read exactly what its encoder wrote, so the next block's bytes
    // start where the LZ decoder expects them.
    EXPECT_EQ(source.Position(), encoder.Bytes().size());
    EXPECT_EQ(source.Reads(), encoder.Bytes().size());
}

INSTANTIATE_TEST_SUITE_P(Cases, RarPpmdRoundTrip, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarnwick::testing
