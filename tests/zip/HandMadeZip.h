#pragma once
// Writes a one-entry archive byte by byte, for entries no tool on the machine writes: any
// compression method, data cut short on purpose.

#include <zlib.h>

#include <cstdint>
#include <string>

namespace tarnwick::testing {

struct HandMadeEntry {
    std::string name;
    std::uint16_t method;
    std::string data;     // the compressed data as stored
    std::string content;  // what it decodes to: sets the CRC and the size
};

inline void PutLittle(std::string& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string HandMadeZip(const HandMadeEntry& entry) {
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                           static_cast<uInt>(entry.content.size()));
    // Version needed, flags, method, time, date (1980-01-01), CRC, sizes, name size, extra size.
    auto common = [&](std::string& out) {
        PutLittle(out, 63, 2);
        PutLittle(out, 0, 2);
        PutLittle(out, entry.method, 2);
        PutLittle(out, 0, 2);
        PutLittle(out, 0x21, 2);
        PutLittle(out, crc, 4);
        PutLittle(out, entry.data.size(), 4);
        PutLittle(out, entry.content.size(), 4);
        PutLittle(out, entry.name.size(), 2);
        PutLittle(out, 0, 2);
    };
    std::string zip;
    PutLittle(zip, 0x04034b50, 4);
    common(zip);
    zip += entry.name + entry.data;

    std::string directory;
    PutLittle(directory, 0x02014b50, 4);
    PutLittle(directory, 63, 2);  // made by: MS-DOS
    common(directory);
    PutLittle(directory, 0, 2);     // comment size
    PutLittle(directory, 0, 2);     // disk
    PutLittle(directory, 0, 2);     // internal attributes
    PutLittle(directory, 0x20, 4);  // external attributes: archive
    PutLittle(directory, 0, 4);     // local header offset
    directory += entry.name;

    std::string end;
    PutLittle(end, 0x06054b50, 4);
    PutLittle(end, 0, 4);
    PutLittle(end, 1, 2);
    PutLittle(end, 1, 2);
    PutLittle(end, directory.size(), 4);
    PutLittle(end, zip.size(), 4);
    PutLittle(end, 0, 2);
    return zip + directory + end;
}

}  // namespace tarnwick::testing
