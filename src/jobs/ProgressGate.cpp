#include "jobs/ProgressGate.h"

#include <limits>

namespace tarnwick {

std::optional<int> ProgressGate::Advance(std::int64_t done, std::int64_t total) {
    if (total <= 0) return std::nullopt;
    const double percent = static_cast<double>(done) / static_cast<double>(total) * 100.0;
    // Truncated to a 32-bit whole percentage; clamped first so a huge ratio cannot overflow.
    const double limit = std::numeric_limits<int>::max();
    const int position = static_cast<int>(percent < limit ? percent : limit);
    if (position <= 0) return std::nullopt;
    int shown = m_shown.load();
    while (position > shown) {
        if (m_shown.compare_exchange_weak(shown, position)) return position;
    }
    return std::nullopt;
}

}  // namespace tarnwick
