#pragma once
// Inputs and a byte source for the PPMd block tests.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rar/ppmd/RarPpmd.h"

namespace tarnwick::testing {

// Packed bytes from memory; counts what was read, and -1 past the end.
class SpanSource : public rar29::ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    int NextByte() override {
        ++m_reads;
        return m_position < m_bytes.size() ? m_bytes[m_position++] : -1;
    }
    std::size_t Position() const { return m_position; }
    std::size_t Reads() const { return m_reads; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    std::size_t m_reads = 0;
};

// English-like text of about size bytes: words drawn from a small vocabulary, so that the model
// finds long contexts.
std::vector<std::uint8_t> WordText(std::size_t size, std::uint32_t seed);
// Bytes that no model predicts.
std::vector<std::uint8_t> NoiseBytes(std::size_t size, std::uint32_t seed);
// Runs of one byte, each run long, with the byte changing now and then.
std::vector<std::uint8_t> LongRuns(std::size_t size);

}  // namespace tarnwick::testing
