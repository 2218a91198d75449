// bzip2 (method 12) through libbz2.

#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "zip/decoders/MethodDecoders.h"
#include "zip/decoders/StreamDecoder.h"

namespace tarnwick {
namespace {

// bzip2's codes run from BZ_SEQUENCE_ERROR (-1) down to BZ_CONFIG_ERROR (-9), the causes from
// 600 up.
CZipException BzipFailure(int code) {
    // 599 minus the code maps each negative bzip2 code to its cause. BZ_SEQUENCE_ERROR (-1) gives
    // 600, and BZ_CONFIG_ERROR (-9) gives 608.
    return CZipException(599 - code);
}

class Bzip2Decoder final : public StreamDecoder {
public:
    explicit Bzip2Decoder(Source source) : StreamDecoder(std::move(source)) {
        // The two zeros ask libbz2 for no verbosity and its normal, not small, memory mode.
        const int result = BZ2_bzDecompressInit(&m_bzip2, 0, 0);
        if (result != BZ_OK) throw BzipFailure(result);
    }
    ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&m_bzip2); }

private:
    bool Step(Buffers& buffers) override {
        m_bzip2.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(buffers.in));
        m_bzip2.avail_in = static_cast<unsigned>(buffers.inSize);
        m_bzip2.next_out = reinterpret_cast<char*>(buffers.out);
        // avail_out is unsigned, so a larger buffer is offered at most UINT_MAX bytes per step.
        m_bzip2.avail_out = static_cast<unsigned>(std::min<std::size_t>(buffers.outSize, UINT_MAX));
        const unsigned outGiven = m_bzip2.avail_out;
        const int result = BZ2_bzDecompress(&m_bzip2);
        buffers.in = reinterpret_cast<const std::uint8_t*>(m_bzip2.next_in);
        buffers.inSize = m_bzip2.avail_in;
        buffers.out = reinterpret_cast<std::uint8_t*>(m_bzip2.next_out);
        // Only the bytes written come off outSize. For example, 4096 offered with 1000 left means
        // 3096 produced.
        buffers.outSize -= outGiven - m_bzip2.avail_out;
        if (result == BZ_STREAM_END) return true;
        if (result == BZ_OK) return false;
        throw BzipFailure(result);
    }

    // BZ_UNEXPECTED_EOF is -7, so this gives cause 606.
    CZipException Truncated() const override { return BzipFailure(BZ_UNEXPECTED_EOF); }

    // Zero-initialised, so bzalloc, bzfree and opaque are null and libbz2 uses its default
    // allocator.
    bz_stream m_bzip2{};
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeBzip2Decoder(EntryDecoder::Source source) {
    return std::make_unique<Bzip2Decoder>(std::move(source));
}

}  // namespace tarnwick
