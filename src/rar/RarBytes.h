#pragma once
// Little-endian fields and the header checksum of RAR block headers.

#include <zlib.h>

#include <cstddef>
#include <cstdint>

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

}  // namespace tarnwick
