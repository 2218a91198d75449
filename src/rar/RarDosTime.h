#pragma once
// RAR 1.5-4.x stores the wall-clock time of the machine that made it, as MS-DOS did; like unrar
// and bsdtar we read it as local time.

#include <cstdint>
#include <optional>

#include "rar/RarEngine.h"

namespace tarnwick {

// Nullopt for a zero field or a time mktime cannot place.
std::optional<EntryTime> FromDosTime(std::uint32_t dos);

}  // namespace tarnwick
