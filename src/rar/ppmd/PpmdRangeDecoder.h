#pragma once
// The range decoder of RAR's PPMd blocks: a carry-less coder (32-bit low, code and range, bytes
// shifted in while the top byte is not settled or the range falls under 2^15), primed with four
// bytes. Every call keeps range above zero, so no division by zero and no endless normalising.

#include <cstdint>

#include "rar/ppmd/RarPpmd.h"

namespace tarnwick::rar29 {

class PpmdRangeDecoder {
public:
    // Starts afresh on in's next four bytes: false when the source ends first.
    bool Prime(ByteSource& in);

    // The count the code stands at within [0, total): total becomes the unit of the next
    // Consume. A result of total or more means damaged data, or a source that ended before the
    // bytes this count needs (the code holds padding then, and decides nothing).
    std::uint32_t CountWithin(std::uint32_t total);

    // Takes the chosen interval [start, start + size) of the last CountWithin's total and
    // shifts in from in what that frees. False when the interval is empty (damaged data).
    bool Consume(ByteSource& in, std::uint32_t start, std::uint32_t size);

private:
    void Normalise(ByteSource& in);

    std::uint32_t m_low = 0;
    std::uint32_t m_code = 0;
    std::uint32_t m_range = 0;
    bool m_sourceEnded = false;  // padding was shifted in for a byte the source lacked
};

}  // namespace tarnwick::rar29
