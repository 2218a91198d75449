#include "rar/RarDosTime.h"

#include <ctime>

namespace tarnwick {

std::optional<EntryTime> FromDosTime(std::uint32_t dos) {
    if (dos == 0) return std::nullopt;
    std::tm fields{};
    fields.tm_year = static_cast<int>((dos >> 25) & 0x7f) + 80;
    fields.tm_mon = static_cast<int>((dos >> 21) & 0x0f) - 1;
    fields.tm_mday = static_cast<int>((dos >> 16) & 0x1f);
    fields.tm_hour = static_cast<int>((dos >> 11) & 0x1f);
    fields.tm_min = static_cast<int>((dos >> 5) & 0x3f);
    fields.tm_sec = static_cast<int>(dos & 0x1f) * 2;
    fields.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&fields);
    if (seconds == -1) return std::nullopt;
    return EntryTime{seconds, 0};
}

}  // namespace tarnwick
