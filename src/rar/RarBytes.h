#pragma once
// Little-endian fields and the header checksum of RAR block headers.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarnwick {

inline unsigned Le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
inline std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
inline void PutLe16(unsigned char* p, unsigned value) {
    p[0] = value & 0xff;
    p[1] = (value >> 8) & 0xff;
}
inline void PutLe32(unsigned char* p, std::uint32_t value) {
    PutLe16(p, value & 0xffff);
    PutLe16(p + 2, value >> 16);
}

inline std::uint32_t Crc32(const unsigned char* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

// A RAR 1.5-4.x block header's checksum: the low half of the CRC32 of all but its first two bytes.
inline unsigned HeaderCrc15(const unsigned char* header, std::size_t size) {
    return Crc32(header + 2, size - 2) & 0xffff;
}

// A RAR 1.5-4.x block header's checksum as the format defines it. RAR 2.x kept comments inside
// the main header (flag 0x0002) and inside an entry's header (flag 0x0008), behind the fields and
// the name, and left them out of the checksum. header: the whole header, at least 7 bytes.
inline unsigned BlockCrc15(const unsigned char* header, std::size_t size) {
    constexpr int kMainBlock = 0x73;
    constexpr int kFileBlock = 0x74;
    constexpr unsigned kMainComment = 0x0002;
    constexpr unsigned kFileComment = 0x0008;
    constexpr unsigned kFileLarge = 0x0100;
    const unsigned flags = Le16(header + 3);
    std::size_t covered = size;
    if (header[2] == kMainBlock && (flags & kMainComment)) {
        covered = 13;
    } else if (header[2] == kFileBlock && (flags & kFileComment) && size >= 32) {
        covered = (flags & kFileLarge ? 40 : 32) + Le16(header + 26);
    }
    return HeaderCrc15(header, std::min(covered, size));
}

// The size of the data area behind a whole RAR 1.5-4.x block header: the long-block field, with
// its high half for a large entry or sub-block. Nullopt for a size no file can hold, which a walk
// would otherwise add as a negative step and loop on forever.
inline std::optional<std::int64_t> BlockDataSize15(const unsigned char* header, std::size_t size) {
    constexpr unsigned kLongBlock = 0x8000;
    constexpr unsigned kLarge = 0x0100;
    const int type = header[2];
    const unsigned flags = Le16(header + 3);
    std::uint64_t dataSize = (flags & kLongBlock) && size >= 11 ? Le32(header + 7) : 0;
    if ((type == 0x74 || type == 0x7a) && (flags & kLarge) && size >= 36) {
        dataSize |= std::uint64_t(Le32(header + 32)) << 32;
    }
    if (dataSize > std::uint64_t(INT64_MAX / 2)) return std::nullopt;
    return static_cast<std::int64_t>(dataSize);
}

}  // namespace tarnwick
