#pragma once
// The fields of a wire payload: fixed-size little-endian integers and length-prefixed strings.
// A reader never reads past its bytes: a read that would leaves it failed for good, and a
// payload counts only when it was read whole (Complete).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarnwick::wire {

class FieldWriter {
public:
    void U8(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    void U64(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void Text(std::string_view text) {
        U64(text.size());
        m_bytes.append(text);
    }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : m_bytes(bytes) {}
    std::uint8_t U8() {
        if (m_at >= m_bytes.size()) {
            m_failed = true;
            return 0;
        }
        return static_cast<std::uint8_t>(m_bytes[m_at++]);
    }
    std::uint64_t U64() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value |= std::uint64_t(U8()) << (8 * i);
        return value;
    }
    std::string Text() {
        const std::uint64_t size = U64();
        if (m_failed || size > m_bytes.size() - m_at) {
            m_failed = true;
            return {};
        }
        std::string text(m_bytes.substr(m_at, size));
        m_at += size;
        return text;
    }
    // Everything read, nothing left over.
    bool Complete() const { return !m_failed && m_at == m_bytes.size(); }
    bool Failed() const { return m_failed; }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
    bool m_failed = false;
};

// Flags, one bit each, in this order.
inline std::uint64_t Bits(std::initializer_list<bool> flags) {
    std::uint64_t bits = 0;
    int at = 0;
    for (const bool flag : flags) bits |= std::uint64_t(flag ? 1 : 0) << at++;
    return bits;
}

inline bool Bit(std::uint64_t bits, int at) {
    return (bits >> at) & 1;
}

}  // namespace tarnwick::wire
