#pragma once
// The helper's chunk after its marks have died out: once the last 32 KiB it decoded hold no mark,
// the rest of the chunk needs nothing from before it, so isa-l inflates it at full speed with
// those bytes as its window. The chunk must still end at a block start the main thread can start
// from: trial decoding proposes one past the target and isa-l's own state confirms it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zip/decoders/DeflateCodes.h"
#include "zip/decoders/MarkedInflate.h"

struct inflate_state;

namespace tarnwick {

// Inflates from chunk.endBit in `data` (`size` bytes, the helper's slice) with `window` (32 KiB)
// into `bytes` (at most `capacity`) until `target` bytes are out and a confirmed block start
// follows, or the stream ends. Then sets chunk.endBit (and chunk.streamEnded) and returns the
// bytes made; returns 0 and leaves the chunk as it was when no such end comes within the slice
// and the room, or the data is damaged.
std::size_t InflateToBlockStart(const std::uint8_t* data, std::size_t size, MarkedChunk& chunk,
                                const std::uint8_t* window, std::size_t target,
                                std::size_t capacity, std::vector<std::uint8_t>& bytes,
                                inflate_state& state, DeflateCodes& scratch);

}  // namespace tarnwick
