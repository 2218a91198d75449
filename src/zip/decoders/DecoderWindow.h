#pragma once
// How large a ZIP decoder's dictionary (its window on the content already decoded) may be. A
// match never reaches back past the content's start, so a dictionary larger than the content the
// entry declares is never used: the entry's size caps it. The ceiling holds whatever the entry
// declares; it is sixteen times the largest dictionary of the LZMA presets of 7-Zip and xz
// (64 MiB), so no archive those tools make by default reaches it.

#include <algorithm>
#include <cstdint>

namespace tarnwick {

constexpr std::uint64_t kLargestDecoderWindow = std::uint64_t(1) << 30;

// The window for content of the declared size, at least `smallest` (what the format or its
// writers' presets use for content of any size).
constexpr std::uint64_t DecoderWindowFor(std::uint64_t declaredSize, std::uint64_t smallest) {
    return std::min(std::max(declaredSize, smallest), kLargestDecoderWindow);
}

}  // namespace tarnwick
