#pragma once
// The archive's central directory and local headers, read straight from the file: everything
// unpacking needs of an entry, where its data lies, and the sizes its local header declares.
// The directory's bytes are kept once; an entry's name and extra fields point into them, so an
// archive costs per entry its central record and a fixed-size summary of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/ArchiveFile.h"

namespace tarnwick {

struct ZipDirectoryEntry {
    // From the central directory, Zip64 fields applied. The two views point into the
    // directory's bytes (ZipDirectory::bytes).
    std::string_view rawName;  // the name's bytes, in whatever encoding the writer used
    std::string_view extra;    // the central extra fields, unparsed
    std::uint16_t flags = 0;
    std::uint8_t host = 0;     // the "version made by" host system
    std::uint16_t method = 0;  // the compression method; an AES entry's own, from its field
    // ZIP_EM_NONE, ZIP_EM_TRAD_PKWARE, ZIP_EM_AES_128/192/256, or ZIP_EM_UNKNOWN
    std::uint16_t encryption = 0;
    std::uint16_t dosTime = 0;  // the MS-DOS modification time and date, in local time
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localOffset = 0;
    // From the local header; nothing when it cannot be read (the entry then fails on its own
    // when it is unpacked).
    std::optional<std::uint64_t> dataOffset;
    // The local header's size, or its data descriptor's when it defers to one; nothing when
    // neither can be read.
    std::optional<std::uint64_t> localUncompressedSize;
};

struct ZipDirectory {
    std::uint64_t offset = 0;  // where the central directory starts
    std::uint64_t size = 0;
    std::shared_ptr<const std::string> bytes;  // the central directory as stored
    std::vector<ZipDirectoryEntry> entries;    // in central directory order
};

// General purpose flags.
constexpr std::uint16_t kFlagLzmaEndMarker = 1u << 1;
constexpr std::uint16_t kFlagDataDescriptor = 1u << 3;
constexpr std::uint16_t kFlagUtf8 = 1u << 11;

// Reads the directory of `file`. Raises CFileException when the file cannot be read and
// CZipException(badZipFile) when it holds no readable central directory, or an entry that
// says it is AES-encrypted and lacks the field that describes it.
ZipDirectory ReadZipDirectory(const ArchiveFile& file);

// The size the entry's content may have. Some writers keep only the low 32 bits of the size in one
// of the two headers; when the central and local sizes differ only above those bits, the
// smaller is taken: a larger size in one header is never a licence to write more. Otherwise the
// central directory's. A plain stored entry whose size differs from its data's only above those
// bits has its data's size. The CRC checks the content either way.
std::uint64_t HeldUncompressedSize(const ZipDirectoryEntry& entry);

// The payload of the extra field `id` in `extra`, if there is one.
std::optional<std::string_view> FindExtraField(std::string_view extra, std::uint16_t id);

}  // namespace tarnwick
