/*
 * Builds lookup tables for Deflate's Huffman codes and reads a dynamic block's code description
 * into them. DeflateCode::Build turns a list of code lengths into one table indexed by the next
 * input bits. ReadDynamicCodes first builds a table for the code-length code, then decodes the
 * literal and distance lengths with it, and then builds both final tables. StartsDynamicBlock
 * tests whether a candidate bit position starts a block: a quick header test runs first, and only
 * then the full read of the code description.
 */
#include "zip/decoders/DeflateCodes.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

// Indexed by length symbol minus 257; the last entry, symbol 285, is length 258 with no extra
// bits.
const std::array<std::uint16_t, 29> kDeflateLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const std::array<std::uint8_t, 29> kDeflateLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const std::array<std::uint16_t, 30> kDeflateDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const std::array<std::uint8_t, 30> kDeflateDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                            4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                            9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

namespace {

// The order in which the header gives the 3-bit lengths of the 19 code-length symbols.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// The header bits at `bit` could start a non-final dynamic block with no more than 286 literal
// and 30 distance codes: a cheap look that rules out most bits before the codes are read.
bool MayStartDynamicBlock(const std::uint8_t* data, std::size_t size, std::uint64_t bit) {
    const std::size_t at = static_cast<std::size_t>(bit / 8);
    // Fewer than 8 bytes are left, so no full 64-bit word can be read here.
    if (at + 8 > size) return true;  // near the end: leave it to the full check
    std::uint64_t word;
    std::memcpy(&word, data + at, sizeof word);
    word >>= bit % 8;
    // Bit 0 (final) must be 0 and bits 1-2 (type) must be 2, which gives 4. The 5-bit literal
    // count plus 257 must not exceed 286, so it must be at most 29; the distance count plus 1 must
    // not exceed 30, which gives the same limit.
    return (word & 7) == 4 && ((word >> 3) & 31) <= 29 && ((word >> 8) & 31) <= 29;
}

unsigned Reversed(unsigned code, int length) {
    unsigned reversed = 0;
    // Deflate packs Huffman codes from their top bit while the input is read from its lowest bit,
    // so each code is flipped. For example, 0b110 of length 3 becomes 0b011.
    for (int i = 0; i < length; ++i, code >>= 1) reversed = (reversed << 1) | (code & 1);
    return reversed;
}

}  // namespace

bool DeflateCode::Build(const std::uint8_t* lengths, int count) {
    std::array<int, kDeflateMaxCodeLength + 1> perLength{};
    m_bits = 0;
    for (int s = 0; s < count; ++s) {
        // Every length must be at most kDeflateMaxCodeLength, or this index runs past perLength.
        ++perLength[lengths[s]];
        m_bits = std::max<int>(m_bits, lengths[s]);
    }
    // Symbols of length 0 have no code, so they take no part in the counts below.
    perLength[0] = 0;
    int left = 1;
    std::array<unsigned, kDeflateMaxCodeLength + 2> next{};
    for (int length = 1; length <= kDeflateMaxCodeLength; ++length) {
        // Kraft check: `left` counts the codes of this length still free. For lengths {1,2,2},
        // length 1 leaves 2-1=1 and length 2 leaves 2-2=0, so the code is complete.
        left = 2 * left - perLength[length];
        if (left < 0) return false;  // more codes than the lengths allow
        // next[length] becomes the first canonical code of each length. For {1,2,2}, next[1]=0 and
        // next[2]=(0+1)<<1=2, which gives the codes 0, 10 and 11.
        next[length + 1] = (next[length] + perLength[length]) << 1;
    }
    const bool single = m_bits == 1 && perLength[1] == 1;
    // Lengths that are all zero (m_bits 0) build a one-slot table of zeros, and so do a single
    // code of length 1. Both are accepted although they are incomplete.
    if (left != 0 && m_bits != 0 && !single) return false;  // an incomplete code
    const std::size_t slots = std::size_t{1} << m_bits;
    std::fill_n(m_slots.begin(), slots, std::uint16_t{0});
    for (int s = 0; s < count; ++s) {
        const int length = lengths[s];
        if (length == 0) continue;
        const unsigned code = Reversed(next[length]++, length);
        // A code of `length` bits fills every slot whose low `length` bits match it, stepping by
        // 2^length through the 2^m_bits slots.
        for (std::size_t slot = code; slot < slots; slot += std::size_t{1} << length) {
            // The length fits in 4 bits (at most 15), and symbols below 288 keep s << 4 within 16
            // bits.
            m_slots[slot] = static_cast<std::uint16_t>(s << 4 | length);
        }
    }
    return true;
}

void BuildFixedCodes(DeflateCodes& codes) {
    std::array<std::uint8_t, 288> literal{};
    // Fixed literal lengths: 0-143 take 8 bits, 144-255 take 9, 256-279 take 7 and 280-287 take 8.
    // The four runs together form a complete code.
    std::fill(literal.begin(), literal.begin() + 144, 8);
    std::fill(literal.begin() + 144, literal.begin() + 256, 9);
    std::fill(literal.begin() + 256, literal.begin() + 280, 7);
    std::fill(literal.begin() + 280, literal.end(), 8);
    // 32 codes of 5 bits, of which 30 and 31 name no distance
    std::array<std::uint8_t, 32> distance{};
    distance.fill(5);
    codes.literals.Build(literal.data(), static_cast<int>(literal.size()));
    codes.distances.Build(distance.data(), static_cast<int>(distance.size()));
}

bool ReadDynamicCodes(SliceBits& bits, DeflateCodes& codes) {
    // HLIT, HDIST and HCLEN give the counts minus 257, 1 and 4.
    const int literalCount = static_cast<int>(bits.Take(5)) + 257;
    const int distanceCount = static_cast<int>(bits.Take(5)) + 1;
    const int codeLengthCount = static_cast<int>(bits.Take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30) return false;
    std::array<std::uint8_t, 19> codeLengthLengths{};
    for (int i = 0; i < codeLengthCount; ++i) {
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits.Take(3));
    }
    DeflateCode codeLengths;
    // A code-length code whose lengths are all zero could decode nothing, so it is refused.
    if (!codeLengths.Build(codeLengthLengths.data(), 19) || codeLengths.Bits() == 0) return false;

    std::array<std::uint8_t, 286 + 30> lengths{};
    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        bits.Refill();
        const std::uint16_t slot = codeLengths.Slot(bits.Peek(codeLengths.Bits()));
        // Length 0 marks bits where no code starts, which happens in the one-code-of-length-1
        // case.
        if ((slot & 15) == 0) return false;
        bits.Skip(slot & 15);
        const int symbol = slot >> 4;
        if (symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat = 0;
        if (symbol == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            // Symbol 16 repeats the previous length 3 to 6 times. Symbol 17 gives 3 to 10 zeros
            // and symbol 18 gives 11 to 138 zeros, with `value` left at 0.
            repeat = 3 + static_cast<int>(bits.Take(2));
        } else {
            repeat = symbol == 17 ? 3 + static_cast<int>(bits.Take(3))
                                  : 11 + static_cast<int>(bits.Take(7));
        }
        // A run may cross from the literal lengths into the distance lengths, because both share
        // one array, but it may not pass their total.
        if (i + repeat > total) return false;
        std::fill_n(lengths.begin() + i, repeat, value);
        i += repeat;
    }
    // Overrun is checked once after the loop, so lengths read past the slice are refused here.
    if (lengths[256] == 0 || bits.Overrun()) return false;  // a block needs its end code
    return codes.literals.Build(lengths.data(), literalCount) &&
           codes.distances.Build(lengths.data() + literalCount, distanceCount);
}

bool StartsDynamicBlock(const std::uint8_t* data, std::size_t size, std::uint64_t bit,
                        DeflateCodes& scratch) {
    // Most bit positions fail this quick test, which saves the full code read.
    if (!MayStartDynamicBlock(data, size, bit)) return false;
    SliceBits bits(data, size, bit);
    // The type bits are checked again here, because the quick test passes every position in the
    // last 8 bytes without looking. The full read overwrites `scratch`.
    return bits.Take(3) == 4 && ReadDynamicCodes(bits, scratch);
}

}  // namespace tarnwick
