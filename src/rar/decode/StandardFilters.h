#pragma once
// The standard filter programs, run in C++: x86 call and jump addresses (E8, E8E9), Itanium
// branch bundles, byte deltas by channel, RGB pixel prediction and audio prediction.

#include "rar/decode/FilterSet.h"

#include <cstdint>
#include <vector>

namespace tarnwick::rar29 {

// Undoes filter on block (filter.length bytes, in place). fileOffset: where the block starts
// in the entry's content, which the address filters are relative to. False when the filter's
// parameters do not fit its block.
bool RunStandardFilter(const PendingFilter& filter, std::uint32_t fileOffset,
                       std::vector<std::uint8_t>& block);

}  // namespace tarnwick::rar29
