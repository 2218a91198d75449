/*
 * Builds the format-neutral RarEntryHeader from a RAR 1.5-4.x or RAR 5.0 file block's decoded
 * fields, then derives from it the data size and the EngineEntry an engine hands out. Sizes above
 * kLargestEntrySize become 0 rather than an error, the dictionary size comes from flag or
 * compression bits and stays 0 for folders, and the kind comes from the folder flags, a Unix
 * symlink mode, or a RAR 5.0 redirection record.
 */
#include "rar/RarEntryHeaders.h"

#include <algorithm>
#include <string_view>

#include "rar/RarDosTime.h"
#include "rar/RarUnicodeName.h"

namespace tarnwick {
namespace {

constexpr std::uint32_t kUnixTypeMask = 0xf000;
constexpr std::uint32_t kUnixSymlink = 0xa000;

}  // namespace

RarEntryHeader EntryHeaderOf(const rar3::Block& block, const rar3::FileFields& fields) {
    RarEntryHeader header;
    const std::string_view stored(reinterpret_cast<const char*>(fields.name.data()),
                                  fields.name.size());
    const bool unicode = block.flags & rar3::kUnicodeName;
    RarEntryName name = NameOfRarEntry(stored, unicode);
    header.name = std::move(name.name);
    header.nameHasUnicodeForm = name.unicode;
    header.storedName = StoredNameBytes(stored, unicode);
    // An oversized value is kept as 0, so later sums over entries cannot overflow.
    header.unpackedSize = fields.unpackedSize <= kLargestEntrySize
                              ? static_cast<std::int64_t>(fields.unpackedSize)
                              : 0;
    header.version = fields.version;
    header.dosTime = fields.dosTime;
    header.packedSize =
        fields.packSize <= kLargestEntrySize ? static_cast<std::int64_t>(fields.packSize) : 0;
    header.method = fields.method;
    header.crc32 = fields.crc;
    header.solid = block.flags & rar3::kSolidEntry;
    // A folder is marked by all three window bits set, so a file's window value is only ever 0 to
    // 6.
    const bool folder = (block.flags & rar3::kFolderMask) == rar3::kFolderMask;
    // bits 5-7: the window is 64 KiB times a power of two
    if (!folder) {
        // Example: window bits 010 give (flags & mask) >> 5 = 2, so 64 KiB << 2 = 256 KiB.
        header.dictionarySize = std::int64_t(64 * 1024) << ((block.flags & rar3::kFolderMask) >> 5);
    }
    if (fields.hostOs == rar3::kHostUnix) header.unixMode = fields.attributes;
    // Only a Unix host has a mode, so entries from any other host are never symlinks here.
    const bool symlink = header.unixMode && (*header.unixMode & kUnixTypeMask) == kUnixSymlink;
    header.kind = folder ? EntryKind::Folder : symlink ? EntryKind::Symlink : EntryKind::File;
    header.encrypted = block.flags & rar3::kEncrypted;
    header.continuedFromPrevious = block.flags & rar3::kSplitBefore;
    header.continuesInNext = block.flags & rar3::kSplitAfter;
    return header;
}

RarEntryHeader EntryHeaderOf(const rar5::Block& block, const rar5::FileFields& fields,
                             const std::vector<rar5::ExtraRecord>& records) {
    RarEntryHeader header;
    header.name = fields.name;
    header.storedName = fields.name;
    header.nameHasUnicodeForm = true;
    const bool sizeKnown =
        fields.unpackedSize <= kLargestEntrySize && !(fields.fileFlags & rar5::kSizeUnknown);
    header.unpackedSize = sizeKnown ? static_cast<std::int64_t>(fields.unpackedSize) : 0;
    // Example: format version 0 gives 50, format version 1 gives 70.
    header.version = 50 + 20 * static_cast<unsigned>(fields.compression & 0x3f);
    const bool folder = fields.fileFlags & rar5::kFolder;
    header.kind = folder ? EntryKind::Folder : EntryKind::File;
    if (fields.hostOs == rar5::kHostUnix) {
        header.unixMode = static_cast<std::uint32_t>(fields.attributes);
    }
    // bits 10-14: the window is 128 KiB times a power of two (more than 4 GiB is out of range)
    if (!folder) {
        // Example: a field of 3 gives 128 KiB << 3 = 1 MiB; the clamp at 15 caps it at 4 GiB.
        header.dictionarySize = std::int64_t(128 * 1024)
                                << std::min<std::uint64_t>((fields.compression >> 10) & 0x1f, 15);
    }
    // The base mtime has no nanoseconds; a time record later in the list replaces it.
    if (fields.fileFlags & rar5::kHasTime) header.modified = EntryTime{fields.mtime, 0};
    header.continuedFromPrevious = block.flags & rar5::kSplitBefore;
    header.continuesInNext = block.flags & rar5::kSplitAfter;
    for (const rar5::ExtraRecord& record : records) {
        if (record.type == rar5::kCryptRecord) header.encrypted = true;
        if (record.type == rar5::kTimeRecord) {
            // When several time records decode, the last one wins.
            if (const auto time = rar5::DecodeModifiedTime(record.data)) {
                header.modified = EntryTime{time->seconds, time->nanoseconds};
            }
        }
        if (record.type == rar5::kRedirectionRecord) {
            const auto redirection = rar5::DecodeRedirection(record.data);
            // A record that fails to decode or names an unknown kind leaves the kind as File or
            // Folder and no target.
            const auto kind = redirection ? KindOfRedirection(redirection->kind) : std::nullopt;
            if (kind) {
                header.kind = *kind;
                header.linkTarget = redirection->target;
            }
        }
    }
    return header;
}

std::optional<EntryKind> KindOfRedirection(std::uint64_t kind) {
    switch (kind) {
        case rar5::kUnixSymlink:
        case rar5::kWindowsSymlink:
        case rar5::kWindowsJunction:
            return EntryKind::Symlink;
        case rar5::kHardlink:
            return EntryKind::Hardlink;
        case rar5::kFileCopy:
            return EntryKind::FileCopy;
        default:
            return std::nullopt;
    }
}

std::int64_t DataSizeOf(const RarEntryHeader& header) {
    const bool link = header.kind == EntryKind::Symlink || header.kind == EntryKind::Hardlink;
    // A link with an empty target keeps its unpacked size, since a RAR 1.5-4.x link's target is
    // its data.
    return link && !header.linkTarget.empty() ? 0 : header.unpackedSize;
}

EngineEntry EngineEntryOf(const RarEntryHeader& header) {
    EngineEntry entry;
    entry.name = header.name;
    entry.kind = header.kind;
    entry.linkTarget = header.linkTarget;
    entry.size = DataSizeOf(header);
    entry.encrypted = header.encrypted;
    // a RAR 1.5-4.x time is placed in the local zone only when an entry is handed out
    entry.modified = header.modified ? header.modified : FromDosTime(header.dosTime);
    return entry;
}

}  // namespace tarnwick
