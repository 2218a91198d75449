#pragma once
// isa-l started and stopped at Deflate block starts, for the split inflate. isa-l keeps the bits
// it has read but not used in its public bit buffer (read_in, read_in_length): a start inside a
// byte puts that byte's remaining bits there, and a stop is exact when, with every byte given
// taken, isa-l waits between two blocks and the bits it has used come to the block start.

#include <isa-l/igzip_lib.h>

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// Starts `state` afresh at the block start `bit` bits into `data` (0 to 7), with `window`
// (up to 32 KiB) as the content before it. Returns how many bytes of `data` it took (0 or 1):
// input goes on from there.
std::size_t StartIsalAt(inflate_state& state, const std::uint8_t* data, unsigned bit,
                        const std::uint8_t* window, std::size_t windowSize);

// True when isa-l, having taken every one of the `bytesGiven` bytes given it since its input's
// first byte, stands exactly at `bit` (counted from that first byte) between two blocks.
bool IsalStandsAt(const inflate_state& state, std::uint64_t bytesGiven, std::uint64_t bit);

}  // namespace tarnwick
