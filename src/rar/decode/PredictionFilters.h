#pragma once
// The two standard filters that predict each byte from its neighbours: RGB images and audio.
// Each replaces data (stored as prediction errors) with the bytes predicted; false when the
// registers do not fit the block.

#include <cstdint>
#include <vector>

namespace tarnwick::rar29 {

// rowStride: the bytes of one pixel row plus 3; greenAt: which byte of a pixel the red and blue
// were made relative to green from (0..2).
bool UndoRgb(std::vector<std::uint8_t>& data, std::uint32_t rowStride, std::uint32_t greenAt);
bool UndoAudio(std::vector<std::uint8_t>& data, std::uint32_t channels);

}  // namespace tarnwick::rar29
