// Damaged PPMd blocks: invalid parameters fail at the start, cut or altered data gives -1 or
// other bytes within bounded reads, and memory the system refuses is reported as such.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "PpmdTestData.h"
#include "PpmdTestEncoder.h"
#include "host/SanitizerBuild.h"
#include "support/AddressSpace.h"

namespace tarnwick::testing {
namespace {

using rar29::PpmdStart;
using rar29::RarPpmd;
using Bytes = std::vector<std::uint8_t>;

struct StartCase {
    std::string name;
    Bytes first;   // a first block, started before the one checked (empty: none)
    Bytes second;  // the block checked
    PpmdStart expected;
};

void PrintTo(const StartCase& test, std::ostream* out) {
    *out << test.name;
}

// A sound first block of order 6 and 1 MiB with the content "ab".
Bytes SoundBlock() {
    PpmdTestEncoder encoder;
    encoder.AddBlock({true, 5, 0, std::nullopt, {'a', 'b'}});
    return encoder.Bytes();
}

std::vector<StartCase> StartCases() {
    const Bytes prime{0, 0, 0, 0};
    auto with = [](Bytes head, const Bytes& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    return {
        {"NoFlagsByte", {}, {}, PpmdStart::Corrupt},
        {"ResetWithoutMemoryByte", {}, {0xA5}, PpmdStart::Corrupt},
        {"OrderOne", {}, with({0xA0, 0x00}, prime), PpmdStart::Corrupt},
        {"GoesOnWithoutModel", {}, with({0x85}, prime), PpmdStart::Corrupt},
        {"GoesOnAfterOrderOne", with({0xA0, 0x00}, prime), with({0x85}, prime), PpmdStart::Corrupt},
        {"EscapeByteMissing", {}, {0xE5, 0x00}, PpmdStart::Corrupt},
        {"CutInTheCoderStart", {}, {0xA5, 0x00, 0x12, 0x34, 0x56}, PpmdStart::Corrupt},
        {"GoesOnCutInTheCoderStart", SoundBlock(), {0x85, 0x00}, PpmdStart::Corrupt},
        {"GoesOnAfterSoundBlock", SoundBlock(), with({0x85}, prime), PpmdStart::Ok},
        {"LargestMemory", {}, with({0xBF, 0xFF}, prime), PpmdStart::Ok},
    };
}

class RarPpmdStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(RarPpmdStart, ReadsTheBlockParameters) {
    const StartCase& test = GetParam();
    RarPpmd decoder;
    int escape = 2;
    if (!test.first.empty()) {
        SpanSource first(test.first);
        decoder.StartBlock(first, escape);
        while (decoder.DecodeByte(first) >= 0 && first.Position() < test.first.size()) {
        }
    }
    SpanSource second(test.second);
    EXPECT_EQ(decoder.StartBlock(second, escape), test.expected);
    if (test.expected != PpmdStart::Ok) {
        EXPECT_EQ(decoder.DecodeByte(second), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RarPpmdStart, ::testing::ValuesIn(StartCases()),
                         [](const auto& info) { return info.param.name; });

TEST(RarPpmdStart, ForgetDropsTheModel) {
    const Bytes block = SoundBlock();
    SpanSource source(block);
    RarPpmd decoder;
    int escape = 2;
    ASSERT_EQ(decoder.StartBlock(source, escape), PpmdStart::Ok);
    decoder.Forget();
    const Bytes next{0x85, 0, 0, 0, 0};
    SpanSource goOn(next);
    EXPECT_EQ(decoder.StartBlock(goOn, escape), PpmdStart::Corrupt);
}

// Decodes count bytes of a block from bytes: the bytes until the first -1, which stays.
struct Outcome {
    Bytes decoded;
    bool failed = false;
    std::size_t reads = 0;
};

Outcome DecodeBlock(const Bytes& bytes, std::size_t count) {
    SpanSource source(bytes);
    RarPpmd decoder;
    int escape = 2;
    Outcome outcome;
    if (decoder.StartBlock(source, escape) != PpmdStart::Ok) {
        outcome.failed = true;
        return outcome;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const int byte = decoder.DecodeByte(source);
        if (byte < 0) {
            outcome.failed = true;
            EXPECT_EQ(decoder.DecodeByte(source), -1) << "a failed block went on";
            break;
        }
        outcome.decoded.push_back(static_cast<std::uint8_t>(byte));
    }
    outcome.reads = source.Reads();
    return outcome;
}

Bytes EncodedText(const Bytes& content) {
    PpmdTestEncoder encoder;
    encoder.AddBlock({true, 7, 3, std::nullopt, content});
    return encoder.Bytes();
}

TEST(RarPpmdDamage, CutDataFailsBeforeItsEnd) {
    const Bytes content = WordText(40000, 21);
    const Bytes whole = EncodedText(content);
    for (const std::size_t kept : {std::size_t{10}, whole.size() / 3, whole.size() - 9}) {
        SCOPED_TRACE(kept);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept));
        const Outcome outcome = DecodeBlock(cut, content.size());
        EXPECT_TRUE(outcome.failed);
        // Past the end the decoder asks at most for the bytes of one shift.
        EXPECT_LE(outcome.reads, kept + 4);
    }
}

TEST(RarPpmdDamage, FlippedBitsChangeTheOutcome) {
    const Bytes content = WordText(20000, 22);
    const Bytes whole = EncodedText(content);
    for (std::size_t position = 6; position < whole.size() / 2; position += whole.size() / 40) {
        for (const std::uint8_t bit : {0x01, 0x80}) {
            SCOPED_TRACE(std::to_string(position) + " " + std::to_string(bit));
            Bytes damaged = whole;
            damaged[position] ^= bit;
            const Outcome outcome = DecodeBlock(damaged, content.size());
            EXPECT_TRUE(outcome.failed || outcome.decoded != content);
            EXPECT_LE(outcome.reads, damaged.size() + 4);
        }
    }
}

// Noise after a sound header, at every order class: the decoder ends, by failing or by giving
// bytes, and never reads on past the end.
TEST(RarPpmdDamage, NoiseEndsWithinTheSource) {
    for (const std::uint8_t orderBits : {0x01, 0x0F, 0x1F}) {
        SCOPED_TRACE(int(orderBits));
        Bytes bytes{static_cast<std::uint8_t>(0xA0 | orderBits), 0x00};
        const Bytes noise = NoiseBytes(20000, orderBits);
        bytes.insert(bytes.end(), noise.begin(), noise.end());
        const Outcome outcome = DecodeBlock(bytes, 1000000);
        EXPECT_TRUE(outcome.failed);
        EXPECT_LE(outcome.reads, bytes.size() + 4);
    }
}

// In a child limited to 64 MiB more address space: 256 MiB is refused as OutOfMemory, and a
// block of 1 MiB then starts and decodes.
TEST(RarPpmdMemory, RefusedMemoryIsOutOfMemory) {
    if (kAddressSanitizerBuild) {
        GTEST_SKIP() << "this build's sanitizer cannot run under an address-space limit";
    }
    const Bytes small = SoundBlock();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlim_t limit = AddressSpaceInUse() + (rlim_t(64) << 20);
        const rlimit space{limit, limit};
        if (::setrlimit(RLIMIT_AS, &space) != 0) ::_exit(2);
        RarPpmd decoder;
        int escape = 2;
        const Bytes large{0xA5, 0xFF, 0, 0, 0, 0};
        SpanSource largeSource(large);
        if (decoder.StartBlock(largeSource, escape) != PpmdStart::OutOfMemory) ::_exit(3);
        SpanSource smallSource(small);
        if (decoder.StartBlock(smallSource, escape) != PpmdStart::Ok) ::_exit(4);
        const bool decoded =
            decoder.DecodeByte(smallSource) == 'a' && decoder.DecodeByte(smallSource) == 'b';
        ::_exit(decoded ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

}  // namespace
}  // namespace tarnwick::testing
