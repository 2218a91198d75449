/*
 * Converts RAR's packed DOS date-time field to an EntryTime of whole seconds, read as local time,
 * or to nothing when the field is zero or cannot be placed.
 */
#include "rar/RarDosTime.h"

#include "unpack/DosTime.h"

namespace tarnwick {

std::optional<EntryTime> FromDosTime(std::uint32_t dos) {
    if (dos == 0) return std::nullopt;
    const std::time_t seconds =
        LocalTimeOfDos(static_cast<std::uint16_t>(dos >> 16), static_cast<std::uint16_t>(dos));
    if (seconds == -1) return std::nullopt;
    return EntryTime{seconds, 0};
}

}  // namespace tarnwick
