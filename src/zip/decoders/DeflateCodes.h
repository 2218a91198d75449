#pragma once
// Deflate's codes as a block header gives them: the fixed codes, the dynamic codes read from the
// header, and one lookup table per code. Stricter than zlib: a code must be complete, except a
// code of one symbol of length 1 and an empty distance code, so anything these tables accept,
// zlib and isa-l read the same way.

#include <array>
#include <cstddef>
#include <cstdint>

#include "zip/decoders/SliceBits.h"

namespace tarnwick {

constexpr int kDeflateMaxCodeLength = 15;

// A canonical Huffman code as one table indexed by the next Bits() input bits: each slot holds
// symbol << 4 | code length, length 0 where no code starts.
class DeflateCode {
public:
    // False when the lengths do not make a code this reader accepts.
    bool Build(const std::uint8_t* lengths, int count);
    int Bits() const { return m_bits; }
    std::uint16_t Slot(std::uint32_t bits) const { return m_slots[bits]; }

private:
    std::array<std::uint16_t, 1 << kDeflateMaxCodeLength> m_slots;
    int m_bits = 0;
};

struct DeflateCodes {
    DeflateCode literals;   // literals, the block's end and lengths
    DeflateCode distances;  // the distances of matches
};

// The fixed codes of block type 1. Their distance code has codes 30 and 31, which a decoder
// must refuse.
void BuildFixedCodes(DeflateCodes& codes);
// Reads a dynamic block's code description (block type 2, after its three header bits). False
// when it is damaged, or reads past the slice.
bool ReadDynamicCodes(SliceBits& bits, DeflateCodes& codes);

// True when a non-final dynamic block starts `bit` bits into `data` (`size` bytes) and its code
// description reads (into `scratch`): trial decoding's test for a block start. Stored blocks are
// not looked for: their header's bits before the byte boundary are free, so where one starts
// cannot be told to the bit.
bool StartsDynamicBlock(const std::uint8_t* data, std::size_t size, std::uint64_t bit,
                        DeflateCodes& scratch);

// Lengths and distances: base values and extra bits of symbols 257-285 and distance codes 0-29.
extern const std::array<std::uint16_t, 29> kDeflateLengthBase;
extern const std::array<std::uint8_t, 29> kDeflateLengthExtra;
extern const std::array<std::uint16_t, 30> kDeflateDistanceBase;
extern const std::array<std::uint8_t, 30> kDeflateDistanceExtra;

}  // namespace tarnwick
