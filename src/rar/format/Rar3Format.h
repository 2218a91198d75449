#pragma once
// The RAR 1.5-4.x block layout: every block starts with a CRC16 (the low half of a CRC32), type,
// flags and size; a "long" block adds a 32-bit data size. File blocks carry the packed size in
// that field and its high half further on.

#include "rar/format/ByteCodec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick::rar3 {

inline constexpr std::array<std::uint8_t, 7> kSignature = {0x52, 0x61, 0x72, 0x21,
                                                           0x1A, 0x07, 0x00};
inline constexpr std::size_t kBaseSize = 7;

inline constexpr std::uint8_t kMain = 0x73;
inline constexpr std::uint8_t kFile = 0x74;
inline constexpr std::uint8_t kService = 0x7A;
inline constexpr std::uint8_t kEnd = 0x7B;

inline constexpr std::uint16_t kLongBlock = 0x8000;
inline constexpr std::uint16_t kSkipIfUnknown = 0x4000;

inline constexpr std::uint16_t kVolume = 0x0001;
// RAR 2.x: the archive comment sits inside the main header, behind its 13 bytes of fixed fields,
// which alone the header's checksum covers.
inline constexpr std::uint16_t kEmbeddedComment = 0x0002;
inline constexpr std::size_t kMainFixedSize = 13;
inline constexpr std::uint16_t kSolid = 0x0008;
inline constexpr std::uint16_t kNewNumbering = 0x0010;
inline constexpr std::uint16_t kHeadersEncrypted = 0x0080;
inline constexpr std::uint16_t kFirstVolume = 0x0100;

inline constexpr std::uint16_t kSplitBefore = 0x0001;
inline constexpr std::uint16_t kSplitAfter = 0x0002;
inline constexpr std::uint16_t kEncrypted = 0x0004;
// RAR 2.x: a comment inside the entry's header, behind the name, outside the header's checksum.
inline constexpr std::uint16_t kEntryComment = 0x0008;
inline constexpr std::uint16_t kSolidEntry = 0x0010;
inline constexpr std::uint16_t kFolderMask = 0x00E0;  // all dictionary bits set: a folder
inline constexpr std::uint16_t kLargeSizes = 0x0100;
inline constexpr std::uint16_t kUnicodeName = 0x0200;
inline constexpr std::uint16_t kHasSalt = 0x0400;

// A file block's fixed part, base included; kLargeSizes adds the sizes' high halves.
inline constexpr std::size_t kFileFixedSize = 32;
inline constexpr std::size_t kLargeSizesSize = 8;
inline constexpr std::uint8_t kHostUnix = 3;

inline constexpr std::uint16_t kMoreVolumes = 0x0001;

inline constexpr std::uint8_t kStoredMethod = 0x30;
// The versions of RAR 2.9's compression method: as RAR 2.9 writes it, and as RAR 3.6 and later do.
inline constexpr std::uint8_t kRar29Version = 29;
inline constexpr std::uint8_t kRar36Version = 36;
inline bool IsRar29Version(unsigned version) {
    return version == kRar29Version || version == kRar36Version;
}
// Entries made by RAR 2.9 and later use AES; older versions used a cipher we do not support.
inline constexpr std::uint8_t kAesVersion = 29;

inline std::uint16_t HeaderSizeOf(std::span<const std::uint8_t> base) {
    return static_cast<std::uint16_t>(base[5] | base[6] << 8);
}

// A whole header: the CRC16 is checked by DecodeBlock and set by EncodeBlock (leaving out an
// embedded RAR 2.x comment).
struct Block {
    std::uint8_t type = 0;
    std::uint16_t flags = 0;
    Bytes fields;  // everything after the 7-byte base, the long block's data size included
};
std::optional<Block> DecodeBlock(std::span<const std::uint8_t> header);
// The same without the checksum check, for a reader that notes a damaged checksum and reads on.
std::optional<Block> DecodeBlockAsItStands(std::span<const std::uint8_t> header);
Bytes EncodeBlock(const Block& block);
// The data area after a block: the long block's size (with the high half for file blocks).
std::uint64_t DataSizeOf(const Block& block);

// The fields of a file or service block: the one decoder of a RAR 1.5-4.x file header's fields.
struct FileFields {
    std::uint64_t packSize = 0;
    std::uint64_t unpackedSize = 0;
    std::uint8_t hostOs = 0;
    std::uint32_t crc = 0;
    std::uint32_t dosTime = 0;
    std::uint8_t version = 0;
    std::uint8_t method = 0;
    std::uint32_t attributes = 0;
    Bytes name;
    std::array<std::uint8_t, 8> salt{};  // when kHasSalt
    Bytes trailer;                       // extended times, kept as they are
};
std::optional<FileFields> DecodeFileFields(const Block& block);
// Writes the fields into block.fields; sets kLargeSizes when a size needs it.
void EncodeFileFields(Block& block, const FileFields& fields);

}  // namespace tarnwick::rar3

namespace tarnwick {

// The size of the data area behind a whole RAR 1.5-4.x block header: the long-block field, with
// its high half for a large entry or sub-block. Nullopt for a size no file can hold, which a walk
// would otherwise add as a negative step and loop on forever.
inline std::optional<std::int64_t> BlockDataSize15(const unsigned char* header, std::size_t size) {
    const int type = header[2];
    const unsigned flags = Le16(header + 3);
    std::uint64_t dataSize = (flags & rar3::kLongBlock) && size >= 11 ? Le32(header + 7) : 0;
    if ((type == rar3::kFile || type == rar3::kService) && (flags & rar3::kLargeSizes) &&
        size >= 36) {
        dataSize |= std::uint64_t(Le32(header + 32)) << 32;
    }
    if (dataSize > std::uint64_t(INT64_MAX / 2)) return std::nullopt;
    return static_cast<std::int64_t>(dataSize);
}

}  // namespace tarnwick
