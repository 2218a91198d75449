#pragma once
// What the decoder keeps between blocks, and between the entries of a solid archive: the
// packed bits, the window, the Huffman tables and their lengths, the LZ history, the filters
// and the PPMd model. The block decoders (LzBlock.h, PpmdBlock.h) work on it.

#include "rar/decode/BitReader.h"
#include "rar/decode/FilterSet.h"
#include "rar/decode/HuffmanCode.h"
#include "rar/decode/Rar29Decoder.h"
#include "rar/decode/Window.h"
#include "rar/ppmd/RarPpmd.h"

#include <array>
#include <cstdint>

namespace tarnwick::rar29 {

inline constexpr std::size_t kMainCodes = 299;
inline constexpr std::size_t kDistanceCodes = 60;
inline constexpr std::size_t kLowDistanceCodes = 17;
inline constexpr std::size_t kLengthCodes = 28;
inline constexpr std::size_t kAllCodes =
    kMainCodes + kDistanceCodes + kLowDistanceCodes + kLengthCodes;

struct LzHistory {
    std::array<std::uint32_t, 4> oldDistances{};
    std::uint32_t lastDistance = 0;
    std::uint32_t lastLength = 0;
    // A low-distance code 16 repeats the last low part for this many more distances.
    std::uint32_t lowRepeats = 0;
    std::uint32_t lastLow = 0;

    void PushDistance(std::uint32_t distance) {
        oldDistances = {distance, oldDistances[0], oldDistances[1], oldDistances[2]};
    }
};

struct DecoderCore {
    BitReader bits;
    Window window;
    std::array<std::uint8_t, kAllCodes> lengths{};  // kept for the next table's deltas
    HuffmanCode mainCode, distanceCode, lowDistanceCode, lengthCode;
    LzHistory history;
    FilterSet filters;
    RarPpmd ppmd;
    int ppmdEscape = 2;
    bool inPpmd = false;
    bool needBlockHeader = true;  // the data goes on with a new block's header
    bool entryEnded = false;      // the stream's end-of-file code was read

    // Everything afresh, as at the start of a non-solid entry.
    void Reset();
};

// The maximum any one step writes past the position a block decoder was asked to stop at.
inline constexpr std::uint32_t kMaxStepOvershoot = 0x1000;

}  // namespace tarnwick::rar29
