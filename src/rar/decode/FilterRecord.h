#pragma once
// Decodes one filter record (the bytes after its flags byte) and queues the filter it asks
// for: which program (new or seen before), where its block starts and how long it is, the
// registers it sets, its global data (which the standard programs do not read).

#include "rar/decode/FilterSet.h"

#include <cstdint>
#include <span>

namespace tarnwick::rar29 {

// position: the window position where the record was met. False for a damaged record, a
// program that is not a standard one, or a limit passed.
bool ReadFilterRecord(std::uint8_t flags, std::span<const std::uint8_t> record,
                      std::uint64_t position, FilterSet& filters);

}  // namespace tarnwick::rar29
