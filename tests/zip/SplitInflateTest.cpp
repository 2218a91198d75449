// The two-core inflate against zlib: the same bytes for every kind of stream, and the single-core
// decoder's errors for damage before and after the split. Chunks are made small here, so streams
// of a few hundred kilobytes are split many times.

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "zip/PieceCoder.h"
#include "zip/ZipException.h"
#include "zip/ZipTestFiles.h"
#include "zip/decoders/SplitInflateDecoder.h"

namespace tarnwick::testing {
namespace {

const SplitInflateSettings kSmallChunks{.chunkOutput = 64 * 1024,
                                        .maxChunkOutput = 512 * 1024,
                                        .searchBytes = 64 * 1024,
                                        .firstShare = 8192};

// Text and machine-code-like bytes, in stretches, so blocks differ in kind and size.
std::string MixedContent(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out;
    while (out.size() < size) {
        if (random() % 3 == 0) {
            for (int i = 0; i < 4000; ++i) out += static_cast<char>(random() % 7 + random() % 5);
        } else {
            out += "line " + std::to_string(random() % 100000) + " of the log, status ";
            out += random() % 2 ? "ok\n" : "retry\n";
        }
    }
    out.resize(size);
    return out;
}

// zlib's raw Deflate of `content` at `level` with `strategy`, with a block ended every `flushEvery`
// bytes of input when that is not 0.
std::string Deflate(const std::string& content, int level, int strategy = Z_DEFAULT_STRATEGY,
                    std::size_t flushEvery = 0) {
    z_stream zlib{};
    deflateInit2(&zlib, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
    std::string out(deflateBound(&zlib, content.size()) + content.size() / 100 + 1024, '\0');
    zlib.next_out = reinterpret_cast<Bytef*>(out.data());
    zlib.avail_out = static_cast<uInt>(out.size());
    std::size_t at = 0;
    do {
        const std::size_t step =
            flushEvery ? std::min(flushEvery, content.size() - at) : content.size() - at;
        zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data() + at));
        zlib.avail_in = static_cast<uInt>(step);
        at += step;
        deflate(&zlib, at == content.size() ? Z_FINISH : Z_BLOCK);
    } while (at < content.size());
    out.resize(zlib.total_out);
    deflateEnd(&zlib);
    return out;
}

// zlib's inflate of a raw stream: what every decoder must give.
std::string ZlibInflate(const std::string& stream) {
    z_stream zlib{};
    inflateInit2(&zlib, -MAX_WBITS);
    zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    zlib.avail_in = static_cast<uInt>(stream.size());
    std::string out;
    char buffer[65536];
    int result = Z_OK;
    while (result == Z_OK) {
        zlib.next_out = reinterpret_cast<Bytef*>(buffer);
        zlib.avail_out = sizeof buffer;
        result = inflate(&zlib, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zlib.avail_out);
    }
    inflateEnd(&zlib);
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

struct Inflated {
    std::string content;
    int cause = 0;  // the CZipException's cause, 0 when none
    std::size_t chunksUsed = 0;
};

using DecoderMaker = std::function<std::unique_ptr<EntryDecoder>(EntryDecoder::Source)>;

Inflated InflateWith(const DecoderMaker& make, const std::string& stream, std::size_t readSize,
                     std::size_t* chunksUsed = nullptr) {
    std::size_t offset = 0;
    auto decoder = make([&](char* buffer, std::size_t size) {
        const std::size_t got = std::min(size, stream.size() - offset);
        std::copy_n(stream.data() + offset, got, buffer);
        offset += got;
        return got;
    });
    Inflated result;
    std::vector<char> buffer(readSize);
    try {
        while (const std::size_t got = decoder->Read(buffer.data(), buffer.size()))
            result.content.append(buffer.data(), got);
    } catch (const CZipException& e) {
        result.cause = e.Cause();
    }
    if (auto* split = dynamic_cast<SplitInflateDecoder*>(decoder.get())) {
        result.chunksUsed = split->ChunksUsed();
    }
    if (chunksUsed) *chunksUsed = result.chunksUsed;
    return result;
}

Inflated SplitInflate(const std::string& stream, std::size_t readSize = 65536) {
    return InflateWith(
        [](EntryDecoder::Source source) {
            return std::make_unique<SplitInflateDecoder>(std::move(source), kSmallChunks);
        },
        stream, readSize);
}

Inflated SingleCoreInflate(const std::string& stream) {
    return InflateWith(
        [](EntryDecoder::Source source) {
            return EntryDecoder::For({.method = ZIP_CM_DEFLATE}, std::move(source));
        },
        stream, 65536);
}

// The raw data of the first entry of a ZIP archive, found through its central directory.
std::string FirstEntryData(const std::string& zip) {
    auto little = [&](std::size_t at, int size) {
        std::uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(zip[at + i]);
        return static_cast<std::size_t>(value);
    };
    const std::size_t end = zip.rfind("PK\x05\x06");
    const std::size_t central = little(end + 16, 4);
    const std::size_t compressed = little(central + 20, 4);
    const std::size_t local = little(central + 42, 4);
    const std::size_t data = local + 30 + little(local + 26, 2) + little(local + 28, 2);
    return zip.substr(data, compressed);
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The Deflate data a packer makes of `content`, or "" when the packer is not installed.
std::string PackedBy(const std::string& command, const std::string& content) {
    TempFolder folder;
    std::ofstream(folder.Path() / "content.bin", std::ios::binary) << content;
    const std::string line =
        "cd '" + folder.Path().string() + "' && " + command + " >/dev/null 2>&1";
    if (std::system(line.c_str()) != 0) return {};
    return FirstEntryData(ReadWhole(folder.Path() / "out.zip"));
}

std::string PackedByOurPacker(const std::string& content) {
    PieceCoder coder(5, 6);
    std::string stream;
    const std::size_t piece = 100 * 1024;
    for (std::size_t at = 0; at < content.size(); at += piece) {
        const bool last = at + piece >= content.size();
        const auto bytes =
            coder.Encode(last ? PieceCoding::LastPiece : PieceCoding::Piece,
                         {content.data() + at, std::min(piece, content.size() - at)});
        stream.append(bytes.data(), bytes.size());
    }
    return stream;
}

struct StreamCase {
    const char* name;
    std::function<std::string()> make;
    bool splits = true;  // false: no dynamic block to split at, so one core does it all
};

// Stretches of random bytes, which zlib keeps in stored blocks, between stretches of text.
std::string StoredAndDynamicBlocks() {
    std::mt19937 random(11);
    std::string content;
    while (content.size() < 1'500'000) {
        for (int i = 0; i < 40'000; ++i) content += static_cast<char>(random());
        content += MixedContent(60'000, static_cast<unsigned>(content.size()));
    }
    return Deflate(content, 6);
}

// Repeats of a 20 KiB stretch, with a block ended every 7,000 bytes: every block starts inside
// a run of long matches that reach back into the block before.
std::string LongMatchesAcrossBlocks() {
    const std::string stretch = MixedContent(20 * 1024, 7);
    std::string content;
    while (content.size() < 1'500'000) content += stretch;
    return Deflate(content, 9, Z_DEFAULT_STRATEGY, 7000);
}

class SplitInflateStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SplitInflateStreams, GiveZlibsBytesAndAreSplit) {
    const std::string stream = GetParam().make();
    if (stream.empty()) GTEST_SKIP() << GetParam().name << ": the packer is not installed";
    const std::string expected = ZlibInflate(stream);
    for (const std::size_t readSize : {std::size_t{65536}, std::size_t{1000}}) {
        const Inflated split = SplitInflate(stream, readSize);
        EXPECT_EQ(split.cause, 0);
        EXPECT_TRUE(split.content == expected) << GetParam().name << " read in " << readSize;
        // the helper's chunks were used: the stream was split, not inflated on one core
        if (GetParam().splits) {
            EXPECT_GT(split.chunksUsed, 2u) << GetParam().name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SplitInflateStreams,
    ::testing::Values(
        StreamCase{"stored and dynamic", StoredAndDynamicBlocks},
        StreamCase{"fixed", [] { return Deflate(MixedContent(1'000'000, 2), 6, Z_FIXED); }, false},
        StreamCase{"dynamic", [] { return Deflate(MixedContent(2'000'000, 3), 6); }},
        StreamCase{"dynamic, small blocks",
                   [] { return Deflate(MixedContent(1'000'000, 4), 1, Z_DEFAULT_STRATEGY, 3000); }},
        StreamCase{"long matches across blocks", LongMatchesAcrossBlocks},
        StreamCase{
            "Info-ZIP zip",
            [] { return PackedBy("zip -q out.zip content.bin", MixedContent(2'000'000, 5)); }},
        StreamCase{"7-Zip",
                   [] {
                       return PackedBy("7z a -tzip -mm=Deflate out.zip content.bin",
                                       MixedContent(2'000'000, 6));
                   }},
        StreamCase{"our packer's pieces",
                   [] { return PackedByOurPacker(MixedContent(2'000'000, 8)); }}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
        return name;
    });

// The bit at which the `index`th block of `stream` starts (zlib's Z_BLOCK stops there).
std::size_t BlockStart(const std::string& stream, int index) {
    z_stream zlib{};
    inflateInit2(&zlib, -MAX_WBITS);
    std::string out(64 << 20, '\0');
    zlib.next_out = reinterpret_cast<Bytef*>(out.data());
    zlib.avail_out = static_cast<uInt>(out.size());
    zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    zlib.avail_in = static_cast<uInt>(stream.size());
    std::size_t bit = 0;
    for (int seen = 0; seen <= index;) {
        if (inflate(&zlib, Z_BLOCK) != Z_OK) break;
        if ((zlib.data_type & 128) && !(zlib.data_type & 64)) {
            bit = (stream.size() - zlib.avail_in) * 8 - (zlib.data_type & 7);
            ++seen;
        }
    }
    inflateEnd(&zlib);
    return bit;
}

// Makes the block starting at `bit` one of type 3, which no stream may hold.
std::string WithInvalidBlock(std::string stream, std::size_t bit) {
    for (const std::size_t at : {bit + 1, bit + 2})
        stream[at / 8] |= static_cast<char>(1 << (at % 8));
    return stream;
}

TEST(SplitInflate, DamageFailsWithTheSingleCoreCauseBeforeAndAfterTheSplit) {
    const std::string stream = Deflate(MixedContent(2'000'000, 9), 6, Z_DEFAULT_STRATEGY, 20000);
    const std::string early = WithInvalidBlock(stream, BlockStart(stream, 1));
    const std::string late = WithInvalidBlock(stream, BlockStart(stream, 80));
    for (const std::string* damaged : {&early, &late}) {
        const Inflated single = SingleCoreInflate(*damaged);
        const Inflated split = SplitInflate(*damaged);
        EXPECT_EQ(single.cause, 504);
        EXPECT_EQ(split.cause, single.cause);
        EXPECT_TRUE(split.content == single.content.substr(0, split.content.size()));
    }
    // cut in the second half: zlib's "input ended" from both
    const std::string cut = stream.substr(0, stream.size() * 3 / 4);
    EXPECT_EQ(SingleCoreInflate(cut).cause, 506);
    EXPECT_EQ(SplitInflate(cut).cause, 506);
}

TEST(SplitInflate, LargeEntriesAreSplitByDefault) {
    const std::string content = MixedContent(9 << 20, 10);
    const std::string stream = Deflate(content, 6);
    const Inflated split = InflateWith(
        [](EntryDecoder::Source source) {
            return EntryDecoder::For({.method = ZIP_CM_DEFLATE, .size = 9 << 20},
                                     std::move(source));
        },
        stream, 65536);
    EXPECT_TRUE(split.content == content);
    if (SplitInflatePays(content.size())) {
        EXPECT_GT(split.chunksUsed, 0u);
    }
}

}  // namespace
}  // namespace tarnwick::testing
