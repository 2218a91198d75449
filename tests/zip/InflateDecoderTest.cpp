/*
 * Drives the Deflate EntryDecoder directly with raw streams made by zlib. Inflate hands the stream
 * over in slices of a chosen size and collects the output through a read buffer of a chosen size,
 * so both input and output boundaries can be moved. CauseOf turns a CZipException into its cause
 * number, or 0 when decoding finishes without throwing.
 */
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zip/EntryDecoder.h"
#include "zip/ZipException.h"

namespace tarnwick::testing {
namespace {

std::string RawDeflate(const std::string& content) {
    z_stream zlib{};
    // A negative window-bits value gives a raw Deflate stream with no zlib header or trailer.
    // Level 6 is zlib's default.
    deflateInit2(&zlib, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is large enough for the whole stream, so one Z_FINISH call completes it and
    // total_out is the stream's full length.
    std::string out(deflateBound(&zlib, content.size()), '\0');
    zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    zlib.avail_in = static_cast<uInt>(content.size());
    zlib.next_out = reinterpret_cast<Bytef*>(out.data());
    zlib.avail_out = static_cast<uInt>(out.size());
    deflate(&zlib, Z_FINISH);
    out.resize(zlib.total_out);
    deflateEnd(&zlib);
    return out;
}

// Inflates `stream`, handed over `step` bytes at a time, read back through buffers of
// `readSize` bytes.
std::string Inflate(const std::string& stream, std::size_t step, std::size_t readSize = 65536) {
    std::size_t offset = 0;
    const EntryDecoder::Settings deflate{.method = ZIP_CM_DEFLATE};
    const auto decoder = EntryDecoder::For(deflate, [&](char* buffer, std::size_t size) {
        // Each call yields at most `step` bytes and returns 0 once the stream is used up. With a
        // step of 7, a stream of a few hundred bytes arrives in dozens of calls.
        const std::size_t got = std::min({size, step, stream.size() - offset});
        std::copy_n(stream.data() + offset, got, buffer);
        offset += got;
        return got;
    });
    std::string content;
    std::vector<char> buffer(readSize);
    while (const std::size_t got = decoder->Read(buffer.data(), buffer.size()))
        content.append(buffer.data(), got);
    return content;
}

int CauseOf(const std::string& stream) {
    try {
        Inflate(stream, 65536);
    } catch (const CZipException& e) {
        return e.Cause();
    }
    return 0;
}

TEST(InflateDecoder, GivesAllOutputOfAFewBytesAfterTheInputEnds) {
    // With a step of 65536 the whole stream arrives in the first input read, so nearly all 716,800
    // bytes come out after the input is used up.
    const std::string zeros(700 * 1024, '\0');  // a few hundred bytes compressed
    const std::string stream = RawDeflate(zeros);
    ASSERT_LT(stream.size(), 2048u);
    EXPECT_EQ(Inflate(stream, 65536), zeros);
    EXPECT_EQ(Inflate(stream, 7), zeros);
    // 716,800 bytes through a 1000-byte buffer takes 717 reads, all served from output the decoder
    // holds.
    EXPECT_EQ(Inflate(stream, 65536, 1000), zeros);  // the decoder holds output between reads
}

TEST(InflateDecoder, RaisesZlibsCausesForCutAndDamagedStreams) {
    std::string text;
    // The multiplied line numbers keep the text from compressing to almost nothing, so half of the
    // stream stops partway through the data.
    for (int i = 0; text.size() < 200'000; ++i) text += "line " + std::to_string(i * 7919) + "\n";
    const std::string stream = RawDeflate(text);
    EXPECT_EQ(CauseOf(stream.substr(0, stream.size() / 2)), 506);  // input ends inside
    // 0x07 has its low bit set (final block), and the next two bits are 11, which is block type 3.
    EXPECT_EQ(CauseOf(std::string(1, '\x07') + stream), 504);      // block type 3 is invalid
}

}  // namespace
}  // namespace tarnwick::testing
