#pragma once
// RAR 1.5-4.x's modification time: MS-DOS date and time in one field (unpack/DosTime.h), read
// as local time.

#include <cstdint>
#include <optional>

#include "host/Engine.h"

namespace tarnwick {

// Nullopt for a zero field or a time mktime cannot place.
std::optional<EntryTime> FromDosTime(std::uint32_t dos);

}  // namespace tarnwick
