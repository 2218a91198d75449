#pragma once
// A canonical prefix code built from code lengths (0 = unused, at most 15 bits), as RAR 2.9
// sends each of its tables: codes of equal length are given out in symbol order.

#include "rar/decode/BitReader.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick::rar29 {

class HuffmanCode {
public:
    static constexpr int kMaxLength = 15;

    // False when the lengths over-fill the code space (no prefix code has them). Lengths that
    // leave codes unused are kept: such a code is only damaged where one is met.
    bool Build(std::span<const std::uint8_t> lengths);

    // The next symbol, or -1 for a code no symbol has (or an empty table).
    int Decode(BitReader& bits) const;

private:
    static constexpr int kQuickBits = 10;
    struct QuickEntry {
        std::uint16_t symbol = 0;
        std::uint8_t length = 0;  // 0: the code is longer than kQuickBits, or unused
    };
    std::array<QuickEntry, 1 << kQuickBits> m_quick{};
    // For each length: the left-aligned 16-bit limit of its codes, its first code and where its
    // symbols start in m_sorted.
    std::array<std::uint32_t, kMaxLength + 1> m_limit{};
    std::array<std::uint32_t, kMaxLength + 1> m_first{};
    std::array<std::uint16_t, kMaxLength + 1> m_start{};
    std::vector<std::uint16_t> m_sorted;
};

}  // namespace tarnwick::rar29
