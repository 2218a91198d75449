#pragma once
// Deflate's bits, lowest first, read from a slice of compressed data held in memory. Reading past
// the slice gives zero bits and marks the reader as overrun, so a decoder can run on without a
// check per bit and look at Overrun() where it matters.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnwick {

class SliceBits {
public:
    // Starts `bit` bits into `data`, which holds `size` bytes and outlives the reader.
    SliceBits(const std::uint8_t* data, std::size_t size, std::uint64_t bit)
        : m_data(data), m_size(size), m_next(bit / 8) {
        Refill();
        Skip(static_cast<int>(bit % 8));
    }

    // Bits consumed since the slice's first byte.
    std::uint64_t Position() const { return std::uint64_t{m_next} * 8 - m_count; }
    bool Overrun() const { return Position() > std::uint64_t{m_size} * 8; }

    // Keeps at least 56 bits ready: enough for a length and a distance with their extra bits.
    void Refill() {
        if (m_count >= 56) return;
        if (m_next + 8 <= m_size) {
            std::uint64_t word;
            std::memcpy(&word, m_data + m_next, sizeof word);
            m_buffer |= word << m_count;
            m_next += (63 - m_count) / 8;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            const std::uint64_t byte = m_next < m_size ? m_data[m_next] : 0;
            m_buffer |= byte << m_count;
            ++m_next;
            m_count += 8;
        }
    }
    // The next `count` bits (up to 56 after a Refill) without consuming them.
    std::uint32_t Peek(int count) const {
        return static_cast<std::uint32_t>(m_buffer & ((std::uint64_t{1} << count) - 1));
    }
    void Skip(int count) {
        m_buffer >>= count;
        m_count -= count;
    }
    std::uint32_t Take(int count) {
        Refill();
        const std::uint32_t value = Peek(count);
        Skip(count);
        return value;
    }
    // Drops the bits up to the next byte boundary (stored blocks start there).
    void AlignToByte() { Skip(m_count % 8); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_next;  // the next byte to load into the buffer
    std::uint64_t m_buffer = 0;
    int m_count = 0;  // bits held in m_buffer
};

}  // namespace tarnwick
