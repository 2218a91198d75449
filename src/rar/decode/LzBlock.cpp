/*
 * Decodes the LZ part of the stream into the window. Each main-code symbol is a literal below 256,
 * 256 for the end of a block, 257 for a filter record, or a match from 258 on. Matches read and
 * update the LzHistory in DecoderCore: the four old distances, the last length and distance, and
 * the repeated low distance bits. PastEnd is tested after every step, before the step's own
 * result, so a truncated input reports UnexpectedEnd rather than Corrupt. The loop also stops once
 * a new block header switches to PPMd.
 */
#include "rar/decode/LzBlock.h"

#include "rar/decode/BlockHeader.h"
#include "rar/decode/FilterInput.h"

namespace tarnwick::rar29 {

namespace {

// Length code c gives kLengthBase[c] plus kLengthBits[c] extra bits. Code 9 gives 10 or 11.
constexpr std::uint8_t kLengthBase[kLengthCodes] = {0,  1,  2,  3,   4,   5,   6,   7,  8,  10,
                                                    12, 14, 16, 20,  24,  28,  32,  40, 48, 56,
                                                    64, 80, 96, 112, 128, 160, 192, 224};
constexpr std::uint8_t kLengthBits[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                    2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr std::uint8_t kDistanceBits[kDistanceCodes] = {
    0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,
    9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 16, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18};
// Short distance code c gives kShortBase[c] + 1 plus kShortBits[c] bits. Code 2 gives 9 to 16.
constexpr std::uint8_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr std::uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

constexpr int kEndOfBlock = 256;
constexpr int kFilter = 257;
constexpr int kRepeatLast = 258;
constexpr int kFirstOldDistance = 259;
constexpr int kFirstShortDistance = 263;
constexpr int kFirstLength = 271;
constexpr int kLowBitsFrom = 10;  // distance codes from here send their low 4 bits apart

// Each base is the sum of 2^kDistanceBits over all earlier codes. Bits 0, 0, 0, 0, 1 give bases 0,
// 1, 2, 3, 4 and then base[5] = 6.
struct DistanceBases {
    std::uint32_t base[kDistanceCodes];
    constexpr DistanceBases() : base() {
        std::uint32_t next = 0;
        for (std::size_t i = 0; i < kDistanceCodes; ++i) {
            base[i] = next;
            next += 1u << kDistanceBits[i];
        }
    }
};
constexpr DistanceBases kDistanceBase;

int LengthFromCode(BitReader& bits, int code) {
    return kLengthBase[code] + static_cast<int>(bits.Take(kLengthBits[code]));
}

// A full distance: its code, extra bits, and for large distances a low part from its own code
// (16: the last low part again, for the next 16 distances).
bool ReadDistance(DecoderCore& core, std::uint32_t& distance) {
    BitReader& bits = core.bits;
    const int code = core.distanceCode.Decode(bits);
    if (code < 0) return false;
    const int extra = kDistanceBits[code];
    // The added 1 makes the smallest distance 1, the byte just written.
    distance = kDistanceBase.base[code] + 1;
    if (code < kLowBitsFrom) {
        distance += bits.Take(extra);
        return true;
    }
    // From code 10 on, the extra bits above the lowest 4 come from the stream here, and the low 4
    // come from lowDistanceCode. Code 12 has base 64 and 5 extra bits, so it gives 65 + (one bit
    // << 4) + low.
    if (extra > 4) distance += bits.Take(extra - 4) << 4;
    LzHistory& history = core.history;
    if (history.lowRepeats > 0) {
        --history.lowRepeats;
        distance += history.lastLow;
        return true;
    }
    const int low = core.lowDistanceCode.Decode(bits);
    if (low < 0) return false;
    if (low == 16) {
        // This distance uses the repeated low part once, so 15 more uses are left.
        history.lowRepeats = 15;
        distance += history.lastLow;
    } else {
        distance += static_cast<std::uint32_t>(low);
        history.lastLow = static_cast<std::uint32_t>(low);
    }
    return true;
}

// A match's length and distance from its main symbol (258 and up); false when damaged.
bool ReadMatch(DecoderCore& core, int symbol, std::uint32_t& length, std::uint32_t& distance) {
    BitReader& bits = core.bits;
    LzHistory& history = core.history;
    // Reuses the last length and distance and leaves the history as it is. Before any match the
    // length is 0, which the caller does not copy.
    if (symbol == kRepeatLast) {
        length = history.lastLength;
        distance = history.lastDistance;
        return true;
    }
    // Symbols 259 to 262 take old distance slot 0 to 3 and move it to the front. For slot 2, [a,
    // b, c, d] becomes [c, a, b, d].
    if (symbol < kFirstShortDistance) {
        const std::size_t slot = static_cast<std::size_t>(symbol - kFirstOldDistance);
        distance = history.oldDistances[slot];
        const int code = core.lengthCode.Decode(bits);
        if (code < 0) return false;
        length = static_cast<std::uint32_t>(LengthFromCode(bits, code) + 2);
        for (std::size_t i = slot; i > 0; --i) {
            history.oldDistances[i] = history.oldDistances[i - 1];
        }
        history.oldDistances[0] = distance;
    } else if (symbol < kFirstLength) {
        const int code = symbol - kFirstShortDistance;
        distance = kShortBase[code] + 1 + bits.Take(kShortBits[code]);
        length = 2;
        history.PushDistance(distance);
    } else {
        // Far distances lengthen the match. Distance 0x50000 adds 2 to the decoded length.
        length = static_cast<std::uint32_t>(LengthFromCode(bits, symbol - kFirstLength) + 3);
        if (!ReadDistance(core, distance)) return false;
        if (distance >= 0x2000) ++length;
        if (distance >= 0x40000) ++length;
        history.PushDistance(distance);
    }
    history.lastDistance = distance;
    history.lastLength = length;
    return true;
}

// Code 256: new tables within the entry (bit 1), or the end of the entry (bit 0), whose next
// bit says whether the next entry of a solid archive starts with new tables.
DecodeStatus ReadEndOfBlock(DecoderCore& core) {
    // A 1 bit means new tables follow in the same entry, and ReadBlockHeader may switch the stream
    // to PPMd.
    if (core.bits.Take(1)) return ReadBlockHeader(core);
    core.needBlockHeader = core.bits.Take(1) != 0;
    core.entryEnded = true;
    return DecodeStatus::Ok;
}

}  // namespace

DecodeStatus DecodeLzBlock(DecoderCore& core, std::uint64_t stopAt) {
    BitReader& bits = core.bits;
    Window& window = core.window;
    while (window.End() < stopAt && !core.inPpmd && !core.entryEnded) {
        const int symbol = core.mainCode.Decode(bits);
        // A code read past the end may look like any symbol, so UnexpectedEnd is tested before the
        // symbol is judged.
        if (bits.PastEnd()) return DecodeStatus::UnexpectedEnd;
        if (symbol < 0) return DecodeStatus::Corrupt;
        if (symbol < kEndOfBlock) {
            window.Put(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == kEndOfBlock) {
            const DecodeStatus status = ReadEndOfBlock(core);
            if (bits.PastEnd()) return DecodeStatus::UnexpectedEnd;
            if (status != DecodeStatus::Ok) return status;
            continue;
        }
        if (symbol == kFilter) {
            // The record's bytes come 8 bits at a time from the LZ bits, and the filter is
            // positioned at the current window end.
            const bool read = ReadFilterFromStream(
                [&bits] { return static_cast<int>(bits.Take(8)); }, window.End(), core.filters);
            if (bits.PastEnd()) return DecodeStatus::UnexpectedEnd;
            if (!read) return DecodeStatus::Corrupt;
            continue;
        }
        std::uint32_t length = 0;
        std::uint32_t distance = 0;
        const bool read = ReadMatch(core, symbol, length, distance);
        if (bits.PastEnd()) return DecodeStatus::UnexpectedEnd;
        if (!read) return DecodeStatus::Corrupt;
        // A length of 0 is possible only through the repeat-last symbol, before any match has been
        // seen.
        if (length != 0) window.CopyMatch(distance, length);
    }
    return DecodeStatus::Ok;
}

}  // namespace tarnwick::rar29
