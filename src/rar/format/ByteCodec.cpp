/*
 * Implements the byte helpers. CRC32 goes through zlib, and the little-endian and vint writers
 * append to a Bytes buffer. ByteReader's reads all go through Take, which fails the reader on the
 * first short read and keeps it failed.
 */
#include "rar/format/ByteCodec.h"

#include <zlib.h>

namespace tarnwick {

std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
    // zlib takes lengths as uInt; feed large spans in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    while (!data.empty()) {
        const std::size_t piece = data.size() < kPiece ? data.size() : kPiece;
        crc = static_cast<std::uint32_t>(crc32(crc, data.data(), static_cast<uInt>(piece)));
        data = data.subspan(piece);
    }
    return crc;
}

void PutLe16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutVint(Bytes& out, std::uint64_t value, std::size_t minLength) {
    // Seven bits per byte, with the top bit set while more follow, and minLength forces extra
    // 0x80-marked bytes: 300 becomes AC 02, or AC 82 00 with minLength 3.
    for (std::size_t written = 1; value >= 0x80 || written < minLength; ++written) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Counts bytes for the unpadded form: values below 0x80 take 1, values below 0x4000 take 2.
std::size_t VintLength(std::uint64_t value) {
    std::size_t length = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++length;
    }
    return length;
}

void PutBytes(Bytes& out, std::span<const std::uint8_t> data) {
    out.insert(out.end(), data.begin(), data.end());
}

void PutText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

std::uint8_t ByteReader::Byte() {
    const auto taken = Take(1);
    return taken.empty() ? 0 : taken[0];
}

std::uint16_t ByteReader::Le16() {
    const auto taken = Take(2);
    return taken.empty() ? 0 : static_cast<std::uint16_t>(taken[0] | taken[1] << 8);
}

std::uint32_t ByteReader::Le32() {
    const auto taken = Take(4);
    if (taken.empty()) return 0;
    return static_cast<std::uint32_t>(taken[0]) | static_cast<std::uint32_t>(taken[1]) << 8 |
           static_cast<std::uint32_t>(taken[2]) << 16 | static_cast<std::uint32_t>(taken[3]) << 24;
}

std::uint64_t ByteReader::Vint() {
    std::uint64_t value = 0;
    // At most ten bytes are read, for shifts 0 to 63, and a byte without the top bit ends the
    // value.
    for (int shift = 0; shift < 64; shift += 7) {
        const auto taken = Take(1);
        // A short input has already failed the reader inside Take.
        if (taken.empty()) return 0;
        value |= static_cast<std::uint64_t>(taken[0] & 0x7F) << shift;
        if ((taken[0] & 0x80) == 0) return value;
    }
    ok_ = false;  // more than ten bytes: not a vint this reader accepts
    return 0;
}

std::span<const std::uint8_t> ByteReader::Take(std::size_t count) {
    // The comparison is made with what remains, which cannot overflow since position_ never
    // exceeds the size; once the reader has failed, every later Take returns an empty span.
    if (!ok_ || count > data_.size() - position_) {
        ok_ = false;
        return {};
    }
    const auto taken = data_.subspan(position_, count);
    position_ += count;
    return taken;
}

}  // namespace tarnwick
