/*
 * Builds a joined set's layout in order: consecutive own bytes share one piece until a volume run
 * follows, and each run keeps only what its volume really holds.
 */
#include "rar/RarJoinLayout.h"

#include <algorithm>

namespace tarnwick {

void JoinLayout::AppendOwn(std::span<const std::uint8_t> bytes) {
    if (pieces.empty() || pieces.back().own.empty()) pieces.push_back({});
    pieces.back().own.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    pieces.back().size = static_cast<std::int64_t>(pieces.back().own.size());
}

bool JoinLayout::AppendRun(std::size_t volume, std::int64_t offset, std::int64_t size,
                           std::int64_t volumeSize) {
    // For example, volumeSize 100, offset 90 and size 20 hold 10 bytes. That 10-byte piece is
    // appended, the layout is marked damaged, and false is returned.
    const std::int64_t held = std::clamp<std::int64_t>(volumeSize - offset, 0, size);
    if (held > 0) pieces.push_back({held, {}, volume, offset});
    if (held == size) return true;
    damaged = true;
    return false;
}

}  // namespace tarnwick
