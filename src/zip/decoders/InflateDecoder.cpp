// Deflate (method 8) through zlib.

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "zip/decoders/MethodDecoders.h"
#include "zip/decoders/StreamDecoder.h"

namespace tarnwick {
namespace {

// zlib's codes run from Z_STREAM_END (1) down to Z_VERSION_ERROR (-6), the causes from 500 up.
CZipException ZlibFailure(int code) {
    return CZipException(501 - code);
}

class InflateDecoder final : public StreamDecoder {
public:
    explicit InflateDecoder(Source source) : StreamDecoder(std::move(source)) {
        // Negative window bits: raw Deflate data, as ZIP stores it.
        const int result = inflateInit2(&m_zlib, -MAX_WBITS);
        if (result != Z_OK) throw ZlibFailure(result);
    }
    ~InflateDecoder() override { inflateEnd(&m_zlib); }

private:
    bool Step(Buffers& buffers) override {
        m_zlib.next_in = const_cast<Bytef*>(buffers.in);
        m_zlib.avail_in = static_cast<uInt>(buffers.inSize);
        m_zlib.next_out = buffers.out;
        m_zlib.avail_out = static_cast<uInt>(std::min<std::size_t>(buffers.outSize, UINT_MAX));
        const uInt outGiven = m_zlib.avail_out;
        const int result = inflate(&m_zlib, Z_NO_FLUSH);
        buffers.in = m_zlib.next_in;
        buffers.inSize = m_zlib.avail_in;
        buffers.out = m_zlib.next_out;
        buffers.outSize -= outGiven - m_zlib.avail_out;
        if (result == Z_STREAM_END) return true;
        // Z_BUF_ERROR only says that no progress was possible; the caller judges that.
        if (result == Z_OK || result == Z_BUF_ERROR) return false;
        throw ZlibFailure(result == Z_NEED_DICT ? Z_DATA_ERROR : result);
    }

    CZipException Truncated() const override { return ZlibFailure(Z_BUF_ERROR); }

    z_stream m_zlib{};
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeInflateDecoder(EntryDecoder::Source source) {
    return std::make_unique<InflateDecoder>(std::move(source));
}

}  // namespace tarnwick
