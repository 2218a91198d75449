#include "zip/decoders/IsalChunkEnd.h"

#include <algorithm>

#include "zip/decoders/IsalBlocks.h"

namespace tarnwick {
namespace {

constexpr std::size_t kPiece = 64 * 1024;  // compressed bytes given per call before the target

// The first block start after `bit` in the slice, or the slice's end in bits when none.
std::uint64_t NextBlockStart(const std::uint8_t* data, std::size_t size, std::uint64_t bit,
                             DeflateCodes& scratch) {
    const std::uint64_t end = std::uint64_t{size} * 8;
    for (++bit; bit < end; ++bit) {
        if (StartsDynamicBlock(data, size, bit, scratch)) return bit;
    }
    return end;
}

}  // namespace

std::size_t InflateToBlockStart(const std::uint8_t* data, std::size_t size, MarkedChunk& chunk,
                                const std::uint8_t* window, std::size_t target,
                                std::size_t capacity, std::vector<std::uint8_t>& bytes,
                                inflate_state& state, DeflateCodes& scratch) {
    if (bytes.size() < capacity) bytes.resize(capacity);
    const std::uint64_t start = chunk.endBit;
    std::uint64_t given = start / 8;
    given +=
        StartIsalAt(state, data + given, static_cast<unsigned>(start % 8), window, kDeflateWindow);
    std::size_t made = 0;
    std::uint64_t proposed = 0;  // a block start to stop at, 0 while the target is not reached
    for (;;) {
        if (made >= target && proposed == 0) {
            const std::uint64_t used = given * 8 - static_cast<std::uint64_t>(state.read_in_length);
            proposed = NextBlockStart(data, size, used, scratch);
            if (proposed >= std::uint64_t{size} * 8) return 0;
        }
        const std::uint64_t limit =
            proposed ? (proposed + 7) / 8 : std::min<std::uint64_t>(size, given + kPiece);
        if (limit <= given && proposed == 0) return 0;  // the slice ran out first
        state.next_in = const_cast<std::uint8_t*>(data + given);
        state.avail_in = static_cast<std::uint32_t>(limit - given);
        state.next_out = bytes.data() + made;
        state.avail_out = static_cast<std::uint32_t>(capacity - made);
        const std::uint32_t inGiven = state.avail_in;
        const std::uint32_t outGiven = state.avail_out;
        if (isal_inflate(&state) < 0) return 0;
        given += inGiven - state.avail_in;
        made += outGiven - state.avail_out;
        if (state.block_state == ISAL_BLOCK_FINISH) {
            chunk.streamEnded = true;
            return made;
        }
        if (state.avail_out == 0) return 0;  // out of room before a block start
        if (proposed == 0) continue;
        if (IsalStandsAt(state, given, proposed)) {
            chunk.endBit = proposed;
            return made;
        }
        proposed = 0;  // no block starts there after all: look further on
    }
}

}  // namespace tarnwick
