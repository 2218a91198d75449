#include "zip/EntryTimes.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "unpack/DosTime.h"

namespace tarnwick {
namespace {

constexpr std::uint16_t kNtfsId = 0x000A;
constexpr std::uint16_t kExtendedTimestampId = 0x5455;
constexpr std::uint16_t kNtfsTimesTag = 0x0001;
constexpr std::int64_t kFiletimeStepsPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

std::uint64_t Little(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// After 4 reserved bytes, tagged attributes; tag 1 holds the modification, access and creation
// times as Windows FILETIMEs.
std::optional<std::time_t> NtfsTime(std::string_view field) {
    std::size_t at = 4;
    while (at + 4 <= field.size()) {
        const auto tag = static_cast<std::uint16_t>(Little(field, at, 2));
        const std::size_t size = Little(field, at + 2, 2);
        if (at + 4 + size > field.size()) break;
        if (tag == kNtfsTimesTag && size >= 8) {
            // FILETIMEs above 2^63 are not times; they would turn negative here.
            const auto steps = static_cast<std::int64_t>(Little(field, at + 4, 8));
            if (steps <= 0) return std::nullopt;
            return static_cast<std::time_t>(steps / kFiletimeStepsPerSecond -
                                            kSecondsFrom1601To1970);
        }
        at += 4 + size;
    }
    return std::nullopt;
}

// A flags byte, then the modification time when flag bit 0 is set: signed 32-bit seconds.
std::optional<std::time_t> ExtendedTime(std::string_view field) {
    if (field.size() < 5 || (field[0] & 1) == 0) return std::nullopt;
    return static_cast<std::time_t>(static_cast<std::int32_t>(Little(field, 1, 4)));
}

}  // namespace

std::time_t ModificationTime(const ZipDirectoryEntry& entry) {
    if (const auto ntfs = FindExtraField(entry.extra, kNtfsId)) {
        if (const auto time = NtfsTime(*ntfs)) return *time;
    }
    if (const auto extended = FindExtraField(entry.extra, kExtendedTimestampId)) {
        if (const auto time = ExtendedTime(*extended)) return *time;
    }
    return LocalTimeOfDos(entry.dosDate, entry.dosTime);
}

}  // namespace tarnwick
