/*
 * Builds a stored (uncompressed) ZIP archive in memory and writes it to disk in one go. Each entry
 * is emitted twice: as a local header followed by its name and data, and as a central-directory
 * record pointing back at that header's offset. Both records take their shared fields from
 * CommonFields, so their sizes, CRC and times always agree. The directory follows all the entries,
 * and an end record gives its size and offset.
 */
#include "ZipFixtureWriter.h"

#include <zlib.h>

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace tarnwick::testing {
namespace {

// Host 3 (Unix) in the high byte and spec version 2.0 in the low byte, so readers take the high
// half of the external attributes as a Unix mode.
constexpr std::uint16_t kMadeByUnix = 3 << 8 | 20;
constexpr std::uint16_t kUtf8Names = 0x0800;

// Little-endian, as every ZIP integer is; bits above the low 16 are dropped.
void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8 & 0xff);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

// MS-DOS date and time, in local time as ZIP stores them.
std::pair<std::uint16_t, std::uint16_t> DosDateTime(std::int64_t seconds) {
    // 0x21 is day 1 (bits 0-4) of month 1 (1 << 5) in year 0, which is 1 January 1980.
    if (seconds == 0) return {0x21, 0};
    const std::time_t time = seconds;
    std::tm local{};
    localtime_r(&time, &local);
    const auto date = (local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday;
    // DOS time counts seconds in two-second steps: 13:45:31 packs as 13 << 11 | 45 << 5 | 15.
    const auto clock = local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2;
    return {static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(clock)};
}

// The fields local and central headers share, from "version needed" to the extra length.
std::string CommonFields(const ZipFixtureEntry& entry) {
    std::string fields;
    Put16(fields, 10);
    Put16(fields, kUtf8Names);
    Put16(fields, 0);  // stored
    const auto [date, clock] = DosDateTime(entry.modified);
    Put16(fields, clock);
    Put16(fields, date);
    const auto* bytes = reinterpret_cast<const Bytef*>(entry.data.data());
    // A true badCrc flips the lowest bit of the real CRC, so any reader finds a mismatch.
    Put32(fields, static_cast<std::uint32_t>(crc32(0, bytes, entry.data.size())) ^ entry.badCrc);
    Put32(fields, static_cast<std::uint32_t>(entry.data.size()));
    // For a stored entry, the compressed and uncompressed sizes are both the data's length.
    Put32(fields, static_cast<std::uint32_t>(entry.data.size()));
    Put16(fields, static_cast<std::uint32_t>(entry.name.size()));
    Put16(fields, 0);
    return fields;
}

}  // namespace

void WriteZipFixture(const std::string& path, const std::vector<ZipFixtureEntry>& entries) {
    std::string archive;
    std::string directory;
    for (const auto& entry : entries) {
        // Taken before the local header is appended, so the central record points at that header's
        // signature.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        Put32(archive, 0x04034b50);
        archive += CommonFields(entry) + entry.name + entry.data;
        Put32(directory, 0x02014b50);
        Put16(directory, kMadeByUnix);
        directory += CommonFields(entry);
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        // The Unix mode goes in the high 16 bits of the external attributes, e.g. 0100644 for a
        // regular file.
        Put32(directory, static_cast<std::uint32_t>(entry.mode) << 16);
        Put32(directory, offset);
        directory += entry.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054b50);
    // This disk's number and the number of the disk where the directory starts, both 0.
    Put32(archive, 0);
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put32(archive, static_cast<std::uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << archive;
    // Checked after the write, so both a failed open and a failed write throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tarnwick::testing
