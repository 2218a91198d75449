#include "rar/decode/Window.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::rar29 {

Window::Window() : m_bytes(kSize, 0) {}

void Window::Clear() {
    // Only what was written since the last clear: an archive of many small entries clears often.
    const auto written = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(m_end, kSize));
    std::fill(m_bytes.begin(), m_bytes.begin() + written, std::uint8_t{0});
    m_end = 0;
}

void Window::CopyMatch(std::uint32_t distance, std::uint32_t length) {
    std::size_t to = m_end & kMask;
    std::size_t from = (m_end - distance) & kMask;
    m_end += length;
    // The common case in one run; overlapping or wrapping copies go byte by byte, which also
    // repeats a short distance the way LZ77 means it.
    if (distance >= length && distance < kSize && to + length <= kSize && from + length <= kSize) {
        std::memcpy(&m_bytes[to], &m_bytes[from], length);
        return;
    }
    for (; length > 0; --length) {
        m_bytes[to] = m_bytes[from];
        to = (to + 1) & kMask;
        from = (from + 1) & kMask;
    }
}

void Window::CopyOut(std::uint64_t from, std::span<std::uint8_t> out) const {
    const std::size_t start = from & kMask;
    const std::size_t first = std::min(out.size(), kSize - start);
    std::memcpy(out.data(), &m_bytes[start], first);
    std::memcpy(out.data() + first, m_bytes.data(), out.size() - first);
}

}  // namespace tarnwick::rar29
