#pragma once
// A filter record as it comes in the stream, from the LZ bits or from PPMd bytes: a flags byte
// whose low three bits give the record's size (7: one more byte, 8: two more), then the record.

#include "rar/decode/FilterRecord.h"

#include <vector>

namespace tarnwick::rar29 {

// nextByte: the stream's next byte, or -1 past its end. position: the window position the
// record's block is counted from. False when the record is damaged or cut short.
template <typename NextByte>
bool ReadFilterFromStream(NextByte&& nextByte, std::uint64_t position, FilterSet& filters) {
    const int flags = nextByte();
    if (flags < 0) return false;
    int size = (flags & 7) + 1;
    if (size == 7) {
        const int more = nextByte();
        if (more < 0) return false;
        size = more + 7;
    } else if (size == 8) {
        const int high = nextByte();
        const int low = nextByte();
        if (high < 0 || low < 0) return false;
        size = high << 8 | low;
    }
    std::vector<std::uint8_t> record(static_cast<std::size_t>(size));
    for (std::uint8_t& byte : record) {
        const int value = nextByte();
        if (value < 0) return false;
        byte = static_cast<std::uint8_t>(value);
    }
    return ReadFilterRecord(static_cast<std::uint8_t>(flags), record, position, filters);
}

}  // namespace tarnwick::rar29
