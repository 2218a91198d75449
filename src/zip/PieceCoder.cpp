#include "zip/PieceCoder.h"

#include <libdeflate.h>

#include <cstdint>

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

constexpr int kRawDeflateWindow = -MAX_WBITS;  // negative: raw Deflate, as ZIP stores it
constexpr std::size_t kDiscardSize = 256 * 1024;
// An empty stored block after the header bits: LEN 0 and its complement NLEN.
constexpr unsigned char kEmptyStoredLengths[] = {0x00, 0x00, 0xff, 0xff};
constexpr int kHeaderBits = 3;  // BFINAL and the two bits of BTYPE

// zlib's inflate with Z_BLOCK reports in data_type how many bits of the last byte it took are
// still unread (the low 3 bits), whether the block it is in is the last (64) and whether it
// stopped at the end of a block (128).
constexpr int kUnreadBitsMask = 7;
constexpr int kInLastBlock = 64;
constexpr int kAtBlockBoundary = 128;

CZipException WalkFailure() {
    return CZipException(CZipException::internalError);
}

}  // namespace

PieceCoder::PieceCoder(int wholeLevel, int pieceLevel)
    : m_whole(libdeflate_alloc_compressor(wholeLevel)),
      m_piece(libdeflate_alloc_compressor(pieceLevel)),
      m_discard(kDiscardSize) {
    if (!m_whole || !m_piece || inflateInit2(&m_walker, kRawDeflateWindow) != Z_OK) {
        libdeflate_free_compressor(m_whole);
        libdeflate_free_compressor(m_piece);
        throw CZipException(CZipException::noMemory);
    }
}

PieceCoder::~PieceCoder() {
    inflateEnd(&m_walker);
    libdeflate_free_compressor(m_whole);
    libdeflate_free_compressor(m_piece);
}

std::vector<char> PieceCoder::Encode(PieceCoding coding, std::span<const char> data) {
    if (coding == PieceCoding::Store) return {data.begin(), data.end()};
    std::size_t size = Deflate(coding == PieceCoding::Whole ? m_whole : m_piece, data);
    if (coding == PieceCoding::Piece) size = LeaveStreamOpen(size);
    return {m_scratch.begin(), m_scratch.begin() + static_cast<std::ptrdiff_t>(size)};
}

std::size_t PieceCoder::Deflate(libdeflate_compressor* compressor, std::span<const char> data) {
    m_scratch.resize(libdeflate_deflate_compress_bound(compressor, data.size()) +
                     sizeof kEmptyStoredLengths + 1);
    // Never 0: the buffer has room for the worst case.
    return libdeflate_deflate_compress(compressor, data.data(), data.size(), m_scratch.data(),
                                       m_scratch.size());
}

// Turns the complete stream of `size` bytes in m_scratch into one that another can follow. The
// stream is decoded block by block to find where its last block's header starts and where the
// stream ends, to the bit: the header's BFINAL bit is cleared, and an empty stored block
// follows the end. Returns the new size.
std::size_t PieceCoder::LeaveStreamOpen(std::size_t size) {
    auto* const start = reinterpret_cast<unsigned char*>(m_scratch.data());
    if (inflateReset(&m_walker) != Z_OK) throw WalkFailure();
    m_walker.next_in = start;
    m_walker.avail_in = static_cast<uInt>(size);
    unsigned char* headerByte = start;  // where the block being decoded began
    int headerBit = 0;
    int unreadAtEnd = -1;  // bits after the last block's end, once it is reached
    for (;;) {
        m_walker.next_out = reinterpret_cast<Bytef*>(m_discard.data());
        m_walker.avail_out = static_cast<uInt>(m_discard.size());
        const int result = inflate(&m_walker, Z_BLOCK);
        if (result == Z_STREAM_END) break;
        if (result != Z_OK) throw WalkFailure();
        if (!(m_walker.data_type & kAtBlockBoundary)) continue;
        const int unread = m_walker.data_type & kUnreadBitsMask;
        if (m_walker.data_type & kInLastBlock) {
            unreadAtEnd = unread;
        } else {
            headerByte = m_walker.next_in - (unread > 0 ? 1 : 0);
            headerBit = unread > 0 ? 8 - unread : 0;
        }
    }
    if (m_walker.avail_in != 0 || unreadAtEnd < 0) throw WalkFailure();
    const auto finalBit = static_cast<unsigned char>(1u << headerBit);
    if (!(*headerByte & finalBit)) throw WalkFailure();
    *headerByte &= static_cast<unsigned char>(~finalBit);

    // The bits after the end are zero; the stored block's header needs three of them, and a byte
    // more when fewer are left.
    start[size - 1] &= static_cast<unsigned char>((1u << (8 - unreadAtEnd)) - 1);
    if (unreadAtEnd < kHeaderBits) start[size++] = 0;
    for (const unsigned char byte : kEmptyStoredLengths) start[size++] = byte;
    return size;
}

}  // namespace tarnwick
