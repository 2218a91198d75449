#pragma once
// Deflate for the packing threads, with libdeflate (more than twice zlib's speed at the same
// level, and smaller output). A file small enough to hold whole is one libdeflate stream. A
// larger file is cut into pieces that are compressed on their own, possibly on different
// threads, and laid end to end as one stream: every piece but the last is turned into the
// middle of a stream, as a sync flush would leave it (its last block is no longer marked final
// and an empty stored block brings it to a byte boundary).

#include <zlib.h>

#include <cstddef>
#include <span>
#include <vector>

struct libdeflate_compressor;

namespace tarnwick {

// How one piece of a file is encoded.
enum class PieceCoding {
    Store,      // copied as it is
    Whole,      // the whole file, one complete Deflate stream
    Piece,      // a piece of a file cut into pieces, not the last
    LastPiece,  // the last piece: it ends the stream
};

// One coder per thread: it keeps its compressor and buffers from piece to piece. Not
// thread-safe.
class PieceCoder {
public:
    // libdeflate's levels, 1 to 12: for whole files and for pieces.
    PieceCoder(int wholeLevel, int pieceLevel);
    PieceCoder(const PieceCoder&) = delete;
    PieceCoder& operator=(const PieceCoder&) = delete;
    ~PieceCoder();

    // Returns the encoded `data`, in a vector of its own size.
    std::vector<char> Encode(PieceCoding coding, std::span<const char> data);

private:
    std::size_t Deflate(libdeflate_compressor* compressor, std::span<const char> data);
    std::size_t LeaveStreamOpen(std::size_t size);

    libdeflate_compressor* m_whole = nullptr;
    libdeflate_compressor* m_piece = nullptr;
    z_stream m_walker{};  // walks a stream's blocks to find the last one
    // Room for the worst case, kept from piece to piece; what is handed out is cut to size, so
    // the pieces waiting for the writer hold no more than their bytes.
    std::vector<char> m_scratch;
    std::vector<char> m_discard;  // the walker's output, not needed
};

}  // namespace tarnwick
