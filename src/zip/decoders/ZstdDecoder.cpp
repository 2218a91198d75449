// Zstandard (method 93) through libzstd.

#include <zstd.h>
#include <zstd_errors.h>

#include "zip/decoders/MethodDecoders.h"
#include "zip/decoders/StreamDecoder.h"

namespace tarnwick {
namespace {

class ZstdDecoder final : public StreamDecoder {
public:
    explicit ZstdDecoder(Source source)
        : StreamDecoder(std::move(source)), m_stream(ZSTD_createDStream()) {
        // A null stream from ZSTD_createDStream is reported as out of memory before any Read can
        // use it.
        if (!m_stream) throw CZipException(CZipException::noMemory);
    }
    ~ZstdDecoder() override { ZSTD_freeDStream(m_stream); }

private:
    // A writer may cut the content into several frames: the stream ends where the data ends on
    // a frame's end.
    bool Step(Buffers& buffers) override {
        // Input used up while the last frame is finished means the stream ended cleanly. If the
        // input is gone and a frame is still open, the call below is still made so libzstd can
        // flush what it holds; if it makes nothing, StreamDecoder throws Truncated.
        if (buffers.inSize == 0 && m_frameComplete) return true;
        ZSTD_inBuffer in{buffers.in, buffers.inSize, 0};
        ZSTD_outBuffer out{buffers.out, buffers.outSize, 0};
        const std::size_t result = ZSTD_decompressStream(m_stream, &out, &in);
        if (ZSTD_isError(result)) {
            throw CZipException(ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation
                                    ? CZipException::noMemory
                                    : CZipException::badZipFile);
        }
        buffers.in += in.pos;
        buffers.inSize -= in.pos;
        buffers.out += out.pos;
        buffers.outSize -= out.pos;
        // A zero result means libzstd finished a frame and flushed it fully; any nonzero hint
        // marks the frame open, and a new frame in the remaining input clears the flag again.
        m_frameComplete = result == 0;
        // Always false here: the end is decided on a later call, once the input is used up on a
        // finished frame.
        return false;
    }

    CZipException Truncated() const override { return CZipException(CZipException::badZipFile); }

    ZSTD_DStream* m_stream;
    bool m_frameComplete = false;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeZstdDecoder(EntryDecoder::Source source) {
    return std::make_unique<ZstdDecoder>(std::move(source));
}

}  // namespace tarnwick
