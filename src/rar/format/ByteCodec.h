#pragma once
// Little-endian integers, RAR 5.0 variable-length integers and CRC32 over byte buffers: the
// building blocks of both RAR header layouts. The pointer forms work on a header held in a plain
// buffer; the Bytes forms build or parse one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

void PutLe16(Bytes& out, std::uint16_t value);
void PutLe32(Bytes& out, std::uint32_t value);
// RAR 5.0 vint: seven bits a byte, lowest first, the top bit says "more follows". With
// minLength, high zero groups pad it to that many bytes, so a later value can take its place.
void PutVint(Bytes& out, std::uint64_t value, std::size_t minLength = 1);
std::size_t VintLength(std::uint64_t value);
void PutBytes(Bytes& out, std::span<const std::uint8_t> data);
void PutText(Bytes& out, const std::string& text);

// Fields of a header in a plain buffer.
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
    return Crc32(std::span<const std::uint8_t>(data, size));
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

// Reads fields from a header held in memory; every read past the end fails the reader, which
// then returns zeros, so a parser checks ok() once after its reads.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint8_t Byte();
    std::uint16_t Le16();
    std::uint32_t Le32();
    std::uint64_t Vint();
    std::span<const std::uint8_t> Take(std::size_t count);
    void Skip(std::size_t count) { Take(count); }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return ok_ ? data_.size() - position_ : 0; }
    bool ok() const { return ok_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace tarnwick
