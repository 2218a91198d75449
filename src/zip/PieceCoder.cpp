#include "zip/PieceCoder.h"

#include <libdeflate.h>

#include <cstddef>

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

constexpr int kRawDeflateWindow = -MAX_WBITS;  // negative: raw Deflate, as ZIP stores it
constexpr int kZlibMemoryLevel = 8;
constexpr std::size_t kFlushRoom = 64;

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

std::vector<char> PieceCoder::Encode(PieceCoding coding, std::span<const char> dictionary,
                                     std::span<const char> data) {
    std::size_t written = 0;
    switch (coding) {
        case PieceCoding::Store:
            return {data.begin(), data.end()};
        case PieceCoding::WholeDeflate:
            written = DeflateWhole(data);
            break;
        case PieceCoding::FirstDeflate:
        case PieceCoding::InnerDeflate:
        case PieceCoding::LastDeflate:
            if (deflateReset(&m_zlib) != Z_OK) throw CZipException(CZipException::internalError);
            if (coding != PieceCoding::FirstDeflate && !dictionary.empty() &&
                deflateSetDictionary(&m_zlib, reinterpret_cast<const Bytef*>(dictionary.data()),
                                     static_cast<uInt>(dictionary.size())) != Z_OK) {
                throw CZipException(CZipException::internalError);
            }
            written =
                DeflatePiece(data, coding == PieceCoding::LastDeflate ? Z_FINISH : Z_SYNC_FLUSH);
            break;
    }
    return {m_scratch.begin(), m_scratch.begin() + static_cast<std::ptrdiff_t>(written)};
}

std::size_t PieceCoder::DeflateWhole(std::span<const char> data) {
    m_scratch.resize(libdeflate_deflate_compress_bound(m_whole, data.size()));
    // Never 0: the buffer has room for the worst case.
    return libdeflate_deflate_compress(m_whole, data.data(), data.size(), m_scratch.data(),
                                       m_scratch.size());
}

// A sync flush ends the piece on a byte boundary with the stream still open; Z_FINISH ends it.
// The room is deflateBound's worst case plus the flush's few bytes, so one call does it all.
std::size_t PieceCoder::DeflatePiece(std::span<const char> data, int flush) {
    m_scratch.resize(deflateBound(&m_zlib, data.size()) + kFlushRoom);
    m_zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    m_zlib.avail_in = static_cast<uInt>(data.size());
    m_zlib.next_out = reinterpret_cast<Bytef*>(m_scratch.data());
    m_zlib.avail_out = static_cast<uInt>(m_scratch.size());
    const int result = deflate(&m_zlib, flush);
    const bool complete =
        flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK && m_zlib.avail_out > 0;
    if (!complete || m_zlib.avail_in != 0) throw CZipException(CZipException::internalError);
    return m_scratch.size() - m_zlib.avail_out;
}

}  // namespace tarnwick
