#include "zip/PieceCoder.h"

#include <libdeflate.h>

#include <climits>

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

constexpr int kRawDeflateWindow = -MAX_WBITS;  // negative: raw Deflate, as ZIP stores it
constexpr int kZlibMemoryLevel = 8;
constexpr std::size_t kOutputStep = 64 * 1024;

}  // namespace

PieceCoder::PieceCoder(int wholeLevel, int pieceLevel)
    : m_whole(libdeflate_alloc_compressor(wholeLevel)) {
    if (!m_whole) throw CZipException(CZipException::noMemory);
    const int result = deflateInit2(&m_zlib, pieceLevel, Z_DEFLATED, kRawDeflateWindow,
                                    kZlibMemoryLevel, Z_DEFAULT_STRATEGY);
    if (result != Z_OK) {
        libdeflate_free_compressor(m_whole);
        throw CZipException(CZipException::noMemory);
    }
}

PieceCoder::~PieceCoder() {
    deflateEnd(&m_zlib);
    libdeflate_free_compressor(m_whole);
}

void PieceCoder::Encode(PieceCoding coding, std::span<const char> dictionary,
                        std::span<const char> data, std::vector<char>& out) {
    switch (coding) {
        case PieceCoding::Store:
            out.insert(out.end(), data.begin(), data.end());
            return;
        case PieceCoding::WholeDeflate: {
            const std::size_t start = out.size();
            out.resize(start + libdeflate_deflate_compress_bound(m_whole, data.size()));
            // Never 0: the buffer has room for the worst case.
            const std::size_t written = libdeflate_deflate_compress(
                m_whole, data.data(), data.size(), out.data() + start, out.size() - start);
            out.resize(start + written);
            return;
        }
        case PieceCoding::FirstDeflate:
        case PieceCoding::InnerDeflate:
        case PieceCoding::LastDeflate:
            if (deflateReset(&m_zlib) != Z_OK) throw CZipException(CZipException::internalError);
            if (coding != PieceCoding::FirstDeflate && !dictionary.empty() &&
                deflateSetDictionary(&m_zlib, reinterpret_cast<const Bytef*>(dictionary.data()),
                                     static_cast<uInt>(dictionary.size())) != Z_OK) {
                throw CZipException(CZipException::internalError);
            }
            Deflate(data, coding == PieceCoding::LastDeflate ? Z_FINISH : Z_SYNC_FLUSH, out);
            return;
    }
}

// A sync flush ends the piece on a byte boundary with the stream still open; Z_FINISH ends it.
void PieceCoder::Deflate(std::span<const char> data, int flush, std::vector<char>& out) {
    m_zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    m_zlib.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        const std::size_t start = out.size();
        const std::size_t room = deflateBound(&m_zlib, m_zlib.avail_in) + kOutputStep;
        out.resize(start + room);
        m_zlib.next_out = reinterpret_cast<Bytef*>(out.data() + start);
        m_zlib.avail_out = static_cast<uInt>(room);
        const int result = deflate(&m_zlib, flush);
        out.resize(start + room - m_zlib.avail_out);
        if (result == Z_STREAM_END) return;
        if (result != Z_OK && result != Z_BUF_ERROR) {
            throw CZipException(CZipException::internalError);
        }
        // A flush is complete once zlib leaves output room unused.
        if (flush == Z_SYNC_FLUSH && m_zlib.avail_in == 0 && m_zlib.avail_out > 0) return;
    }
}

}  // namespace tarnwick
