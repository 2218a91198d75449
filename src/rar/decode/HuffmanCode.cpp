/*
 * Builds a canonical prefix code from code lengths and decodes symbols from a 16-bit peek. Build
 * fills, for each length, a left-aligned limit, a first code and an offset into m_sorted, which
 * lists symbols by length and then by symbol. It also fills a 1024-entry table for codes of up to
 * 10 bits. Decode tries that table first, then checks lengths 11 to 15 against the limits. Build
 * must have succeeded before Decode is used.
 */
#include "rar/decode/HuffmanCode.h"

namespace tarnwick::rar29 {

bool HuffmanCode::Build(std::span<const std::uint8_t> lengths) {
    std::array<std::uint16_t, kMaxLength + 1> count{};
    // Each length must be at most kMaxLength to index count. Zeroing count[0] leaves unused
    // symbols without a code.
    for (const std::uint8_t length : lengths) ++count[length];
    count[0] = 0;

    std::uint32_t code = 0;
    std::uint16_t start = 0;
    for (int length = 1; length <= kMaxLength; ++length) {
        m_first[length] = code;
        m_start[length] = start;
        code += count[length];
        start = static_cast<std::uint16_t>(start + count[length]);
        // Three 1-bit lengths give code 3 > 2, which is over-full.
        if (code > (1u << length)) return false;
        // One 1-bit code gives code 1 and limit 0x8000. Any window below that is the code 0.
        m_limit[length] = code << (16 - length);
        code <<= 1;
    }

    m_sorted.assign(start, 0);
    std::array<std::uint16_t, kMaxLength + 1> next = m_start;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] != 0) m_sorted[next[lengths[symbol]]++] = std::uint16_t(symbol);
    }

    m_quick.fill(QuickEntry{});
    for (int length = 1; length <= kQuickBits; ++length) {
        for (std::uint32_t i = 0; i < count[length]; ++i) {
            // A code of length L fills 2^(10-L) consecutive entries, one for each value its unread
            // bits may take.
            const std::uint32_t first = (m_first[length] + i) << (kQuickBits - length);
            const std::uint32_t span = 1u << (kQuickBits - length);
            for (std::uint32_t fill = 0; fill < span; ++fill) {
                m_quick[first + fill] = {m_sorted[m_start[length] + i], std::uint8_t(length)};
            }
        }
    }
    return true;
}

int HuffmanCode::Decode(BitReader& bits) const {
    const std::uint32_t window = bits.Peek(16);
    const QuickEntry& quick = m_quick[window >> (16 - kQuickBits)];
    if (quick.length != 0) {
        bits.Skip(quick.length);
        return quick.symbol;
    }
    for (int length = kQuickBits + 1; length <= kMaxLength; ++length) {
        // The limits grow with length, so the first limit above window gives the code's length.
        if (window < m_limit[length]) {
            const std::uint32_t index = (window >> (16 - length)) - m_first[length];
            bits.Skip(length);
            return m_sorted[m_start[length] + index];
        }
    }
    // The window lies at or past the 15-bit limit, in code space no symbol has.
    return -1;
}

}  // namespace tarnwick::rar29
