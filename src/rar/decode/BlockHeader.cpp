/*
 * Reads a block header and leaves DecoderCore ready for that block. A PPMd header hands the bit
 * reader to RarPpmd. An LZ header rebuilds the four Huffman codes from table lengths sent through
 * a 20-symbol bit-length code. The lengths persist in core.lengths between headers, so a delta
 * table builds on every earlier table since the last reset.
 */
#include "rar/decode/BlockHeader.h"

#include <span>

namespace tarnwick::rar29 {

namespace {

constexpr std::size_t kBitLengthCodes = 20;

DecodeStatus StartPpmdBlock(DecoderCore& core) {
    switch (core.ppmd.StartBlock(core.bits, core.ppmdEscape)) {
        case PpmdStart::Ok:
            core.inPpmd = true;
            return DecodeStatus::Ok;
        case PpmdStart::OutOfMemory:
            return DecodeStatus::OutOfMemory;
        case PpmdStart::Corrupt:
            break;
    }
    // A corrupt start caused by running out of data is reported as UnexpectedEnd.
    return core.bits.PastEnd() ? DecodeStatus::UnexpectedEnd : DecodeStatus::Corrupt;
}

// The 20 lengths of the code the table lengths are sent in: 4 bits each, 15 followed by a
// count of zeroes (a count of 0 means the length 15 itself).
bool ReadBitLengthCode(BitReader& bits, HuffmanCode& code) {
    std::array<std::uint8_t, kBitLengthCodes> lengths{};
    for (std::size_t i = 0; i < kBitLengthCodes;) {
        const auto length = static_cast<std::uint8_t>(bits.Take(4));
        if (length != 15) {
            lengths[i++] = length;
            continue;
        }
        // A 15 followed by a count n of 1 to 15 writes n + 2 zero lengths, cut short at the 20th
        // length. For example, 15 then 3 gives five zeroes.
        const std::uint32_t zeroes = bits.Take(4);
        if (zeroes == 0) {
            lengths[i++] = 15;
            continue;
        }
        for (std::uint32_t n = 0; n < zeroes + 2 && i < kBitLengthCodes; ++n) lengths[i++] = 0;
    }
    return code.Build(lengths);
}

// The table lengths: 0-15 add to the old length (mod 16), 16/17 repeat the length before,
// 18/19 write zeroes.
bool ReadTableLengths(BitReader& bits, const HuffmanCode& bitLengthCode,
                      std::array<std::uint8_t, kAllCodes>& lengths) {
    for (std::size_t i = 0; i < kAllCodes;) {
        const int symbol = bitLengthCode.Decode(bits);
        if (symbol < 0 || bits.PastEnd()) return false;
        if (symbol < 16) {
            // Adds modulo 16: an old length of 14 with symbol 5 becomes 3.
            lengths[i] = static_cast<std::uint8_t>((lengths[i] + symbol) & 0xF);
            ++i;
            continue;
        }
        // Even symbols 16 and 18 give counts 3 to 10 from 3 bits. Odd symbols 17 and 19 give
        // counts 11 to 138 from 7 bits. Every run stops at the table's end.
        const std::uint32_t count = (symbol % 2 == 0) ? bits.Take(3) + 3 : bits.Take(7) + 11;
        const bool repeat = symbol < 18;
        // A repeat needs a length before it to copy.
        if (repeat && i == 0) return false;
        const std::uint8_t value = repeat ? lengths[i - 1] : 0;
        for (std::uint32_t n = 0; n < count && i < kAllCodes; ++n) lengths[i++] = value;
    }
    return true;
}

bool BuildCodes(DecoderCore& core) {
    const std::span<const std::uint8_t> all(core.lengths);
    // core.lengths holds the four tables back to back: 299 main, 60 distance, 17 low-distance and
    // 28 length lengths, 404 in all.
    return core.mainCode.Build(all.subspan(0, kMainCodes)) &&
           core.distanceCode.Build(all.subspan(kMainCodes, kDistanceCodes)) &&
           core.lowDistanceCode.Build(
               all.subspan(kMainCodes + kDistanceCodes, kLowDistanceCodes)) &&
           core.lengthCode.Build(all.subspan(kAllCodes - kLengthCodes, kLengthCodes));
}

DecodeStatus ReadLzTables(DecoderCore& core) {
    BitReader& bits = core.bits;
    bits.Skip(1);                                 // the PPMd flag, clear
    if (bits.Take(1) == 0) core.lengths.fill(0);  // no "keep the old lengths" bit
    HuffmanCode bitLengthCode;
    const bool read = ReadBitLengthCode(bits, bitLengthCode) &&
                      ReadTableLengths(bits, bitLengthCode, core.lengths);
    // Checked before the corrupt case, so cut-short data is reported as UnexpectedEnd rather than
    // Corrupt.
    if (bits.PastEnd()) return DecodeStatus::UnexpectedEnd;
    if (!read || !BuildCodes(core)) return DecodeStatus::Corrupt;
    // The low-distance repeat belongs to the tables it was sent with.
    core.history.lowRepeats = 0;
    core.history.lastLow = 0;
    core.inPpmd = false;
    return DecodeStatus::Ok;
}

}  // namespace

DecodeStatus ReadBlockHeader(DecoderCore& core) {
    // A block header always starts at a byte boundary.
    core.bits.AlignToByte();
    if (core.bits.AtEnd()) return DecodeStatus::UnexpectedEnd;
    core.needBlockHeader = false;
    // Peek leaves the flag bit untaken; ReadLzTables skips it itself.
    return core.bits.Peek(1) ? StartPpmdBlock(core) : ReadLzTables(core);
}

}  // namespace tarnwick::rar29
