#pragma once
// The MS-DOS date and time that ZIP and RAR 1.5-4.x headers store: the wall-clock time of the
// machine that made the archive, read as local time, as unzip, unrar and bsdtar read it.

#include <cstdint>
#include <ctime>

namespace tarnwick {

// Seconds since the epoch; mktime decides whether summer time applies. -1 when mktime cannot
// place the fields.
std::time_t LocalTimeOfDos(std::uint16_t date, std::uint16_t time);

}  // namespace tarnwick
