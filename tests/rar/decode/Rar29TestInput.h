#pragma once
// Packed data for the decoder from memory, in pieces of a chosen size, and an entry decoded
// whole.

#include "rar/decode/Rar29Decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarnwick::testing {

class MemoryInput final : public rar29::PackedInput {
public:
    // failAt: the offset where reading fails (-1 returned), or none.
    explicit MemoryInput(const std::vector<std::uint8_t>& data, std::size_t piece = 1 << 20,
                         std::size_t failAt = SIZE_MAX)
        : m_data(data), m_piece(piece), m_failAt(failAt) {}

    std::ptrdiff_t Read(std::span<std::uint8_t> buffer) override {
        if (m_at >= m_failAt) return -1;
        const std::size_t n = std::min({buffer.size(), m_piece, m_data.size() - m_at});
        if (n == 0) return 0;
        std::memcpy(buffer.data(), m_data.data() + m_at, n);
        m_at += n;
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    const std::vector<std::uint8_t>& m_data;
    std::size_t m_piece;
    std::size_t m_failAt;
    std::size_t m_at = 0;
};

struct Decoded {
    rar29::DecodeStatus status = rar29::DecodeStatus::Ok;
    std::vector<std::uint8_t> content;
};

// Reads the entry begun on decoder to its end (or its first failure) in pieces of outPiece.
inline Decoded ReadEntry(rar29::Rar29Decoder& decoder, std::size_t outPiece = 64 * 1024) {
    Decoded decoded;
    std::vector<std::uint8_t> buffer(outPiece);
    for (;;) {
        std::size_t got = 0;
        decoded.status = decoder.Read(buffer, got);
        decoded.content.insert(decoded.content.end(), buffer.begin(), buffer.begin() + got);
        if (decoded.status != rar29::DecodeStatus::Ok || got == 0) return decoded;
    }
}

}  // namespace tarnwick::testing
