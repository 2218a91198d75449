/*
 * Starts isa-l mid-stream at a bit position and checks where it has stopped, working only through
 * its public bit buffer and block state.
 */
#include "zip/decoders/IsalBlocks.h"

namespace tarnwick {

std::size_t StartIsalAt(inflate_state& state, const std::uint8_t* data, unsigned bit,
                        const std::uint8_t* window, std::size_t windowSize) {
    isal_inflate_init(&state);
    isal_inflate_set_dict(&state, const_cast<std::uint8_t*>(window),
                          static_cast<std::uint32_t>(windowSize));
    state.avail_in = 0;
    if (bit == 0) return 0;
    // For bit 3, the byte's top 5 bits go into read_in with read_in_length 5.
    state.read_in = data[0] >> bit;
    state.read_in_length = static_cast<std::int32_t>(8 - bit);
    return 1;
}

bool IsalStandsAt(const inflate_state& state, std::uint64_t bytesGiven, std::uint64_t bit) {
    const bool betweenBlocks =
        state.block_state == ISAL_BLOCK_NEW_HDR || state.block_state == ISAL_BLOCK_HDR;
    // Bits consumed are the bytes taken times 8, less the bits still held in the bit buffer.
    const std::uint64_t used = bytesGiven * 8 - static_cast<std::uint64_t>(state.read_in_length);
    return betweenBlocks && state.avail_in == 0 && state.tmp_in_size == 0 && used == bit;
}

}  // namespace tarnwick
