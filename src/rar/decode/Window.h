#pragma once
// The 4 MiB sliding window every RAR 1.5-4.x dictionary fits in. Positions count every byte
// decoded since the window was last cleared; a distance reaching before the first byte reads
// the zeroes the window starts with.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick::rar29 {

class Window {
public:
    static constexpr std::size_t kSize = std::size_t{1} << 22;

    Window();
    void Clear();

    void Put(std::uint8_t byte) { m_bytes[m_end++ & kMask] = byte; }
    // distance 1 is the byte just written; any distance is safe (taken modulo the window).
    void CopyMatch(std::uint32_t distance, std::uint32_t length);

    std::uint64_t End() const { return m_end; }
    // Copies bytes [from, from + out.size()), which must still be held (End() - from <= kSize).
    void CopyOut(std::uint64_t from, std::span<std::uint8_t> out) const;

private:
    static constexpr std::size_t kMask = kSize - 1;
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_end = 0;
};

}  // namespace tarnwick::rar29
