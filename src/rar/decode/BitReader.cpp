/*
 * Holds packed bytes with a byte position and a bit offset within that byte, and refills from
 * PackedInput when fewer than four bytes lie ahead. Bit reads (Peek, Skip, Take) and whole-byte
 * reads (NextByte) share the same position.
 */
#include "rar/decode/BitReader.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::rar29 {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kLookahead = 4;  // bytes Peek reads at most
}  // namespace

BitReader::BitReader() : m_buffer(kChunk + kLookahead) {}

void BitReader::Start(PackedInput& input) {
    m_input = &input;
    m_size = m_pos = 0;
    m_bit = 0;
    m_ended = m_failed = false;
}

void BitReader::Refill() {
    if (m_ended || m_input == nullptr) return;
    // Unread bytes move to the front of the buffer. A position already beyond m_size keeps
    // nothing.
    const std::size_t keep = m_size - std::min(m_pos, m_size);
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, keep);
    m_size = keep;
    m_pos = 0;
    // Reads until at least four bytes are held or the input ends. A negative count from the input
    // marks failure.
    while (m_size < kLookahead && !m_ended) {
        const std::ptrdiff_t got =
            m_input->Read(std::span(m_buffer.data() + m_size, m_buffer.size() - m_size));
        if (got <= 0) {
            m_ended = true;
            m_failed = got < 0;
        } else {
            m_size += static_cast<std::size_t>(got);
        }
    }
}

std::uint32_t BitReader::Peek(int count) {
    // Handled separately because the shift below would otherwise be by 32 bits.
    if (count == 0) return 0;
    if (m_pos + kLookahead > m_size) Refill();
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < kLookahead; ++i) {
        const std::size_t at = m_pos + i;
        word = word << 8 | (at < m_size ? m_buffer[at] : 0);
    }
    // Drops the m_bit bits already taken and keeps the top count bits. With m_bit 3 and count 5,
    // this gives the low five bits of the current byte.
    return (word << m_bit) >> (32 - count);
}

void BitReader::Skip(int count) {
    m_bit += count;
    m_pos += static_cast<std::size_t>(m_bit >> 3);
    m_bit &= 7;
}

void BitReader::AlignToByte() {
    if (m_bit != 0) Skip(8 - m_bit);
}

bool BitReader::AtEnd() {
    if (m_pos >= m_size) Refill();
    return m_ended && m_pos >= m_size;
}

int BitReader::NextByte() {
    if (m_pos >= m_size) Refill();
    if (m_pos >= m_size) {
        ++m_pos;  // counts as taken past the end
        return -1;
    }
    return m_buffer[m_pos++];
}

}  // namespace tarnwick::rar29
