#pragma once
// The helper's half of a split inflate: in a slice of a Deflate stream, find a block that starts
// at or after a given bit by trial decoding, and decode from there without the 32 KiB of content
// that came before it. A byte copied from that unknown window is kept as a mark naming its place
// in the window, to be resolved once the window is known.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarnwick {

// One decoded symbol: a byte (0-255), or kWindowMark + i for byte i of the 32 KiB window before
// the chunk (i = 32767 is the byte just before it).
using MarkedSymbol = std::uint16_t;
constexpr MarkedSymbol kWindowMark = 256;
constexpr std::size_t kDeflateWindow = 32768;

struct MarkedChunkLimits {
    std::size_t targetOutput;  // stop at the first block start once this much is decoded
    std::size_t maxOutput;     // give up when a block would take the chunk past this
    std::uint64_t searchBits;  // how far past the first bit a block start is looked for
};

struct MarkedChunk {
    bool found = false;          // false: no block start found, or nothing decodable from it
    std::uint64_t startBit = 0;  // where the chunk starts, in bits from the slice's first byte
    std::uint64_t endBit = 0;    // where the next block starts (or the stream ends)
    bool streamEnded = false;    // the chunk ends with the stream's final block
    bool windowClean = false;    // it ends where its last 32 KiB hold no mark
    std::size_t size = 0;        // symbols decoded into `symbols`
    std::size_t plainSize = 0;   // bytes isa-l inflated after them (IsalChunkEnd.h)
    // The earliest window byte any mark names (kDeflateWindow when none): the window must reach
    // back that far, else the stream refers to content before its start.
    std::size_t earliestMark = kDeflateWindow;
};

struct MarkedInflaterCodes;

class MarkedInflater {
public:
    MarkedInflater();
    ~MarkedInflater();

    // Searches `data` (the slice, `size` bytes) for a non-final dynamic block starting
    // in [fromBit, fromBit + limits.searchBits) and decodes from the first one,
    // into `symbols` (resized to limits.maxOutput). Ends at a block start once targetOutput is
    // reached or the last 32 KiB hold no mark, at the stream's end, or at the last block start
    // before the slice runs out.
    // `found` is called with the block start as soon as the search has one. Only that one is
    // tried: when it leads nowhere, there is no chunk.
    MarkedChunk Decode(const std::uint8_t* data, std::size_t size, std::uint64_t fromBit,
                       const MarkedChunkLimits& limits,
                       const std::function<void(std::uint64_t bit)>& found,
                       std::vector<MarkedSymbol>& symbols);

private:
    std::unique_ptr<MarkedInflaterCodes> m_codes;  // the fixed codes, and a dynamic block's
};

}  // namespace tarnwick
