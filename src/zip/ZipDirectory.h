#pragma once
// The archive's central directory and local headers, read straight from the file for what
// libzip does not tell: where each entry's data lies, its raw name and extra fields, its flags,
// and the sizes its local header declares.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

struct ZipDirectoryEntry {
    // From the central directory, Zip64 fields applied.
    std::string rawName;  // the name's bytes, in whatever encoding the writer used
    std::string extra;    // the central extra fields, unparsed
    std::uint16_t flags = 0;
    std::uint8_t host = 0;  // the "version made by" host system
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
    std::vector<ZipDirectoryEntry> entries;  // in central directory order, libzip's index order
};

// General purpose flags.
constexpr std::uint16_t kFlagLzmaEndMarker = 1u << 1;
constexpr std::uint16_t kFlagDataDescriptor = 1u << 3;
constexpr std::uint16_t kFlagUtf8 = 1u << 11;

// Reads the directory of the archive at `path`. Raises CFileException when the file cannot be
// read and CZipException(badZipFile) when it holds no readable central directory.
ZipDirectory ReadZipDirectory(const std::string& path);

// The size the entry's content may have. Some writers keep only the low 32 bits of the size in one
// of the two headers; when the central and local sizes differ only above those bits, the
// smaller is taken: a larger size in one header is never a licence to write more. Otherwise the
// central directory's.
std::uint64_t HeldUncompressedSize(const ZipDirectoryEntry& entry);

// The payload of the extra field `id` in `extra`, if there is one.
std::optional<std::string> FindExtraField(const std::string& extra, std::uint16_t id);

}  // namespace tarnwick
