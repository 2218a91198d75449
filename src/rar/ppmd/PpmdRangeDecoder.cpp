#include "rar/ppmd/PpmdRangeDecoder.h"

namespace tarnwick::rar29 {

namespace {
constexpr std::uint32_t kTop = 1u << 24;
constexpr std::uint32_t kBottom = 1u << 15;
}  // namespace

bool PpmdRangeDecoder::Prime(ByteSource& in) {
    m_low = 0;
    m_code = 0;
    m_range = 0xFFFFFFFFu;
    m_sourceEnded = false;
    for (int i = 0; i < 4; ++i) {
        const int byte = in.NextByte();
        if (byte < 0) return false;
        m_code = (m_code << 8) | static_cast<std::uint32_t>(byte);
    }
    return true;
}

std::uint32_t PpmdRangeDecoder::CountWithin(std::uint32_t total) {
    if (m_sourceEnded) return total;
    m_range /= total;
    // A range smaller than the total (damaged data, or a total no encoder sends) codes nothing.
    if (m_range == 0) return total;
    return (m_code - m_low) / m_range;
}

bool PpmdRangeDecoder::Consume(ByteSource& in, std::uint32_t start, std::uint32_t size) {
    if (m_range == 0 || size == 0) return false;
    m_low += start * m_range;
    m_range *= size;
    Normalise(in);
    return true;
}

// Each round shifts range up by a byte while it is under 2^24, so a non-zero range ends the loop
// within four rounds; the bottom rule keeps it non-zero (low is then not a multiple of 2^15).
void PpmdRangeDecoder::Normalise(ByteSource& in) {
    for (;;) {
        if ((m_low ^ (m_low + m_range)) >= kTop) {
            if (m_range >= kBottom) return;
            m_range = (0u - m_low) & (kBottom - 1);
        }
        int byte = in.NextByte();
        if (byte < 0) {
            m_sourceEnded = true;
            byte = 0;
        }
        m_code = (m_code << 8) | static_cast<std::uint32_t>(byte);
        m_range <<= 8;
        m_low <<= 8;
    }
}

}  // namespace tarnwick::rar29
