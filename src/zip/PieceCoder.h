#pragma once
// Deflate for the packing threads. A file small enough to hold whole is compressed in one call
// by libdeflate (more than twice zlib's speed at the same level, and smaller output). A larger
// file is cut into pieces that become one Deflate stream: each piece is compressed by zlib with
// the 32 KiB before it as its dictionary and ends in a sync flush, so the pieces can be
// compressed on different threads and simply laid end to end.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct libdeflate_compressor;

namespace tarnwick {

// How one piece of a file is encoded.
enum class PieceCoding {
    Store,         // copied as it is
    WholeDeflate,  // the whole file, one complete Deflate stream
    FirstDeflate,  // the first piece of a stream cut into pieces
    InnerDeflate,  // a later piece, not the last
    LastDeflate,   // the last piece of a stream cut into pieces
};

// One coder per thread: it keeps its compressor state from piece to piece. Not thread-safe.
class PieceCoder {
public:
    // Levels 1 to 9: `wholeLevel` for libdeflate, `pieceLevel` for zlib.
    PieceCoder(int wholeLevel, int pieceLevel);
    PieceCoder(const PieceCoder&) = delete;
    PieceCoder& operator=(const PieceCoder&) = delete;
    ~PieceCoder();

    // Returns the encoded `data`, in a vector of its own size. `dictionary` (at most 32 KiB) is
    // the data just before the piece, used by InnerDeflate and LastDeflate.
    std::vector<char> Encode(PieceCoding coding, std::span<const char> dictionary,
                             std::span<const char> data);

private:
    std::size_t DeflateWhole(std::span<const char> data);
    std::size_t DeflatePiece(std::span<const char> data, int flush);

    libdeflate_compressor* m_whole = nullptr;
    z_stream m_zlib{};
    // Room for the worst case, kept from piece to piece; what is handed out is cut to size, so
    // the pieces waiting for the writer hold no more than their bytes.
    std::vector<char> m_scratch;
};

}  // namespace tarnwick
