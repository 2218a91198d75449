/*
 * Unpacks the DOS bit fields into a local struct tm for mktime.
 */
#include "unpack/DosTime.h"

namespace tarnwick {

std::time_t LocalTimeOfDos(std::uint16_t date, std::uint16_t time) {
    std::tm local{};
    local.tm_isdst = -1;
    local.tm_year = ((date >> 9) & 127) + 80;
    local.tm_mon = ((date >> 5) & 15) - 1;
    local.tm_mday = date & 31;
    local.tm_hour = (time >> 11) & 31;
    local.tm_min = (time >> 5) & 63;
    // DOS stores halved seconds, so the seconds are always even, from 0 to 62.
    local.tm_sec = (time << 1) & 62;
    return std::mktime(&local);
}

}  // namespace tarnwick
