#pragma once
// The RAR 5.0 block layout: every block is CRC32, header size (vint), type, flags, optional
// extra-area and data sizes, the type's own fields, the extra area, then the data area.

#include "rar/format/ByteCodec.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::rar5 {

inline constexpr std::array<std::uint8_t, 8> kSignature = {0x52, 0x61, 0x72, 0x21,
                                                           0x1A, 0x07, 0x01, 0x00};
// A header never exceeds 2 MB; anything larger is damage.
inline constexpr std::uint64_t kMaxHeaderSize = 2 * 1024 * 1024;

inline constexpr std::uint64_t kMain = 1;
inline constexpr std::uint64_t kFile = 2;
inline constexpr std::uint64_t kService = 3;
inline constexpr std::uint64_t kEncryption = 4;
inline constexpr std::uint64_t kEnd = 5;

inline constexpr std::uint64_t kHasExtra = 0x01;
inline constexpr std::uint64_t kHasData = 0x02;
inline constexpr std::uint64_t kSkipIfUnknown = 0x04;
inline constexpr std::uint64_t kSplitBefore = 0x08;
inline constexpr std::uint64_t kSplitAfter = 0x10;

inline constexpr std::uint64_t kVolume = 0x01;
inline constexpr std::uint64_t kVolumeNumber = 0x02;
inline constexpr std::uint64_t kSolid = 0x04;
inline constexpr std::uint64_t kMoreVolumes = 0x01;
inline constexpr std::uint64_t kFolder = 0x01;
inline constexpr std::uint64_t kHasTime = 0x02;
inline constexpr std::uint64_t kHasCrc = 0x04;
inline constexpr std::uint64_t kSizeUnknown = 0x08;
// Host OS of a file header: its attributes are then a Unix mode.
inline constexpr std::uint64_t kHostUnix = 1;
inline constexpr std::uint64_t kCryptRecord = 0x01;
inline constexpr std::uint64_t kHashRecord = 0x02;
inline constexpr std::uint64_t kRedirectionRecord = 0x05;
inline constexpr std::uint64_t kTimeRecord = 0x03;
inline constexpr std::uint64_t kUnixSymlink = 1;
inline constexpr std::uint64_t kWindowsSymlink = 2;
inline constexpr std::uint64_t kWindowsJunction = 3;
inline constexpr std::uint64_t kHardlink = 4;
inline constexpr std::uint64_t kFileCopy = 5;
inline constexpr std::uint64_t kHasCheck = 0x01;
inline constexpr std::uint64_t kUseMac = 0x02;
// Compression info: bits 7-9 hold the method, 0 is "stored".
inline constexpr std::uint64_t kMethodMask = 0x380;

struct Block {
    std::uint64_t type = 0;
    std::uint64_t flags = 0;
    Bytes body;   // the fields of this block type
    Bytes extra;  // the extra area, a list of records
    std::uint64_t dataSize = 0;
};

// The complete header: CRC32, size, and the fields; the data area is not included. The data size
// takes at least dataSizeLength bytes, so a header can be rewritten in place with a smaller one.
Bytes EncodeBlock(const Block& block, std::size_t dataSizeLength = 1);
// The size of a complete header from its first bytes (CRC32 and size vint), or nullopt while
// those bytes do not yet hold the size or when it is out of range.
std::optional<std::size_t> HeaderLengthFrom(std::span<const std::uint8_t> start);
// Parses a complete header; nullopt when the CRC does not match or the fields do not fit.
std::optional<Block> DecodeBlock(std::span<const std::uint8_t> header);
// The same without the CRC check, for a reader that notes a damaged header and reads on.
std::optional<Block> DecodeBlockAsItStands(std::span<const std::uint8_t> header);

struct ExtraRecord {
    std::uint64_t type = 0;
    Bytes data;
};
std::optional<std::vector<ExtraRecord>> DecodeExtra(std::span<const std::uint8_t> extra);
Bytes EncodeExtra(const std::vector<ExtraRecord>& records);

// The fields of a file or service block: the one decoder of a RAR 5.0 file header's fields.
struct FileFields {
    std::uint64_t fileFlags = 0;
    std::uint64_t unpackedSize = 0;
    std::uint64_t attributes = 0;
    std::uint32_t mtime = 0;  // when kHasTime
    std::uint32_t crc = 0;    // when kHasCrc
    std::uint64_t compression = 0;
    std::uint64_t hostOs = 0;
    std::string name;
};
std::optional<FileFields> DecodeFileFields(std::span<const std::uint8_t> body);
Bytes EncodeFileFields(const FileFields& fields);

// A redirection record: what the entry stands for (a link, a hard link, a file copy) and its
// target as stored.
struct Redirection {
    std::uint64_t kind = 0;
    std::string target;
};
std::optional<Redirection> DecodeRedirection(std::span<const std::uint8_t> data);

// The modification time a time record holds: seconds since the Unix epoch and nanoseconds, from
// Unix times or a Windows FILETIME; nullopt when it holds none or does not decode.
struct RecordTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
};
std::optional<RecordTime> DecodeModifiedTime(std::span<const std::uint8_t> data);

// The encryption parameters of an entry (file extra record) or of the headers (archive
// encryption block); the IV is absent in the latter, every header there carries its own.
struct CryptParams {
    std::uint64_t flags = 0;
    std::uint8_t log2Rounds = 0;
    std::array<std::uint8_t, 16> salt{};
    std::array<std::uint8_t, 16> iv{};
    std::array<std::uint8_t, 12> check{};  // when kHasCheck
};
std::optional<CryptParams> DecodeCryptParams(std::span<const std::uint8_t> data, bool withIv);
Bytes EncodeCryptParams(const CryptParams& params, bool withIv);

}  // namespace tarnwick::rar5
