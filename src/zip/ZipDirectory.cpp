/*
 * Reads a ZIP central directory straight from the file. FindEnd scans the file's tail backwards
 * for an end record and prefers the Zip64 record that a locator points to. ReadZipDirectory reads
 * the whole directory into one shared string and parses each central record, resolving Zip64 and
 * AES extra fields. It then reads each local header to find where the data begins and a second,
 * local uncompressed size. Bad central structures throw badZipFile through NotAZip, but a bad
 * local header only leaves the optional fields empty.
 */
#include "zip/ZipDirectory.h"

#include <zip.h>

#include <algorithm>

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kAesExtraId = 0x9901;
constexpr std::uint16_t kAesMethod = 99;
constexpr std::uint16_t kFlagEncrypted = 1u << 0;
constexpr std::uint16_t kFlagStrongEncryption = 1u << 6;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxCommentSize = 65535;
constexpr std::uint32_t kMissing32 = 0xFFFFFFFF;
constexpr std::uint64_t kLow32 = 0xFFFFFFFF;

[[noreturn]] void NotAZip() {
    throw CZipException(CZipException::badZipFile);
}

// Reads a little-endian value of `size` bytes at `at`, throwing badZipFile if it would run past
// the end; for example bytes 34 12 with size 2 give 0x1234.
std::uint64_t Little(std::string_view bytes, std::size_t at, int size) {
    if (at + static_cast<std::size_t>(size) > bytes.size()) NotAZip();
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

struct EndRecord {
    std::uint64_t entries;
    std::uint64_t size;
    std::uint64_t offset;
};

// The Zip64 end record that the locator in front of the end record at `endAt` points to.
std::optional<EndRecord> ReadZip64End(const ArchiveFile& file, std::uint64_t endAt) {
    if (endAt < kLocatorSize) return std::nullopt;
    const std::string locator = file.Read(endAt - kLocatorSize, kLocatorSize);
    if (locator.size() < kLocatorSize || Little(locator, 0, 4) != kZip64LocatorSignature) {
        return std::nullopt;
    }
    // Once a locator is found, a bad Zip64 record at its offset rejects the file rather than
    // falling back to the plain end record.
    const std::string end = file.Read(Little(locator, 8, 8), kZip64EndSize);
    if (end.size() < kZip64EndSize || Little(end, 0, 4) != kZip64EndSignature) NotAZip();
    return EndRecord{Little(end, 32, 8), Little(end, 40, 8), Little(end, 48, 8)};
}

// The last end record whose central directory lies before it, as libzip picks it.
EndRecord FindEnd(const ArchiveFile& file) {
    // The end record lies within its own 22 bytes plus the longest possible comment from the
    // file's end, so only that tail is read. A shorter file is read whole.
    const std::uint64_t tailSize = std::min<std::uint64_t>(file.Size(), kEndSize + kMaxCommentSize);
    const std::uint64_t tailAt = file.Size() - tailSize;
    const std::string tail = file.Read(tailAt, static_cast<std::size_t>(tailSize));
    // Scans from the last position where a whole record fits down to 0, so the latest signature
    // wins; for a 100-byte tail the scan starts at 78. A tail under 22 bytes is never scanned and
    // ends in NotAZip.
    for (std::size_t at = tail.size() >= kEndSize ? tail.size() - kEndSize + 1 : 0; at-- > 0;) {
        if (Little(tail, at, 4) != kEndSignature) continue;
        const std::uint64_t endAt = tailAt + at;
        if (const auto zip64 = ReadZip64End(file, endAt)) return *zip64;
        const EndRecord end{Little(tail, at + 10, 2), Little(tail, at + 12, 4),
                            Little(tail, at + 16, 4)};
        // A candidate whose directory would end after the candidate itself is skipped, and the
        // scan moves to earlier positions.
        if (end.offset + end.size <= endAt) return end;
    }
    NotAZip();
}

// Replaces the 32-bit fields that say "see the Zip64 field" by their Zip64 values, in order.
void ApplyZip64(std::string_view extra, std::initializer_list<std::uint64_t*> fields) {
    // Zip64 values are present only for the fields marked 0xFFFFFFFF, packed in the order given.
    // For example, if only the second field is marked, its value is at offset 0.
    const auto zip64 = FindExtraField(extra, kZip64ExtraId);
    std::size_t at = 0;
    for (std::uint64_t* field : fields) {
        if (*field != kMissing32) continue;
        if (!zip64 || at + 8 > zip64->size()) NotAZip();
        *field = Little(*zip64, at, 8);
        at += 8;
    }
}

// The uncompressed size in the data descriptor after the entry's data: its signature is optional,
// and its sizes take 8 bytes each when the local header has a Zip64 field. Taken only when the
// descriptor's compressed size is the central directory's, so that the layout is certain.
std::optional<std::uint64_t> DescriptorSize(const ArchiveFile& file, const ZipDirectoryEntry& entry,
                                            bool zip64) {
    // Written as a subtraction so that the bounds check cannot overflow. The descriptor is looked
    // for only when the data lies inside the file.
    if (*entry.dataOffset > file.Size() || entry.compressedSize > file.Size() - *entry.dataOffset) {
        return std::nullopt;
    }
    // 24 bytes covers the largest layout: signature, CRC and two 8-byte sizes.
    const std::string descriptor = file.Read(*entry.dataOffset + entry.compressedSize, 24);
    const bool hasSignature =
        descriptor.size() >= 4 && Little(descriptor, 0, 4) == kDescriptorSignature;
    const std::size_t sizeBytes = zip64 ? 8 : 4;
    // With a signature and 4-byte sizes, the compressed size is at 8 and the uncompressed size at
    // 12; without a signature, they are at 4 and 8.
    const std::size_t compressedAt = (hasSignature ? 4 : 0) + 4;  // after the CRC
    const std::size_t uncompressedAt = compressedAt + sizeBytes;
    if (descriptor.size() < uncompressedAt + sizeBytes ||
        Little(descriptor, compressedAt, static_cast<int>(sizeBytes)) != entry.compressedSize) {
        return std::nullopt;
    }
    return Little(descriptor, uncompressedAt, static_cast<int>(sizeBytes));
}

void ReadLocalHeader(const ArchiveFile& file, ZipDirectoryEntry& entry) {
    const std::string header = file.Read(entry.localOffset, kLocalSize);
    if (header.size() < kLocalSize || Little(header, 0, 4) != kLocalSignature) return;
    const std::uint64_t nameSize = Little(header, 26, 2);
    const std::uint64_t extraSize = Little(header, 28, 2);
    entry.dataOffset = entry.localOffset + kLocalSize + nameSize + extraSize;
    // When the descriptor flag is set, the size comes from the descriptor after the data. Its
    // width depends on whether this local header has a Zip64 field.
    if (Little(header, 6, 2) & kFlagDataDescriptor) {
        const std::string extra = file.Read(entry.localOffset + kLocalSize + nameSize,
                                            static_cast<std::size_t>(extraSize));
        entry.localUncompressedSize =
            DescriptorSize(file, entry, FindExtraField(extra, kZip64ExtraId).has_value());
        return;
    }
    std::uint64_t uncompressed = Little(header, 22, 4);
    std::uint64_t compressed = Little(header, 18, 4);
    if (uncompressed == kMissing32 || compressed == kMissing32) {
        const std::string extra = file.Read(entry.localOffset + kLocalSize + nameSize,
                                            static_cast<std::size_t>(extraSize));
        // A Zip64 problem here only drops the local size, because the central record has already
        // passed its own checks.
        try {
            ApplyZip64(extra, {&uncompressed, &compressed});
        } catch (const CZipException&) {
            return;
        }
    }
    entry.localUncompressedSize = uncompressed;
}

// An AES entry's field: version, vendor "AE", strength, then the entry's own method. A strength
// or vendor we do not know leaves the entry's encryption unknown, so it is declined by name.
void ApplyAesField(ZipDirectoryEntry& entry) {
    const auto field = FindExtraField(entry.extra, kAesExtraId);
    // The method is read from bytes 5 and 6, so a field shorter than seven bytes is malformed.
    if (!field || field->size() < 7) NotAZip();
    const std::uint64_t strength = Little(*field, 4, 1);
    const bool known = field->substr(2, 2) == "AE" && strength >= 1 && strength <= 3;
    // Maps strengths 1, 2 and 3 to ZIP_EM_AES_128 and the two values that follow it.
    entry.encryption = known ? static_cast<std::uint16_t>(ZIP_EM_AES_128 + strength - 1)
                             : static_cast<std::uint16_t>(ZIP_EM_UNKNOWN);
    // The entry's real compression method replaces the AES marker method.
    entry.method = static_cast<std::uint16_t>(Little(*field, 5, 2));
}

std::uint16_t EncryptionOf(std::uint16_t flags) {
    if (!(flags & kFlagEncrypted)) return ZIP_EM_NONE;
    return flags & kFlagStrongEncryption ? ZIP_EM_UNKNOWN : ZIP_EM_TRAD_PKWARE;
}

ZipDirectoryEntry ParseCentralRecord(std::string_view directory, std::size_t& at) {
    // Each record must start with the central signature, so an entry count larger than the records
    // present ends in NotAZip.
    if (Little(directory, at, 4) != kCentralSignature) NotAZip();
    ZipDirectoryEntry entry;
    entry.host = static_cast<std::uint8_t>(Little(directory, at + 5, 1));
    entry.flags = static_cast<std::uint16_t>(Little(directory, at + 8, 2));
    entry.method = static_cast<std::uint16_t>(Little(directory, at + 10, 2));
    entry.dosTime = static_cast<std::uint16_t>(Little(directory, at + 12, 2));
    entry.dosDate = static_cast<std::uint16_t>(Little(directory, at + 14, 2));
    entry.crc = static_cast<std::uint32_t>(Little(directory, at + 16, 4));
    entry.compressedSize = Little(directory, at + 20, 4);
    entry.uncompressedSize = Little(directory, at + 24, 4);
    const std::size_t nameSize = Little(directory, at + 28, 2);
    const std::size_t extraSize = Little(directory, at + 30, 2);
    const std::size_t commentSize = Little(directory, at + 32, 2);
    entry.externalAttributes = static_cast<std::uint32_t>(Little(directory, at + 38, 4));
    entry.localOffset = Little(directory, at + 42, 4);
    const std::size_t nameAt = at + kCentralSize;
    if (nameAt + nameSize + extraSize + commentSize > directory.size()) NotAZip();
    entry.rawName = directory.substr(nameAt, nameSize);
    entry.extra = directory.substr(nameAt + nameSize, extraSize);
    // The Zip64 field stores its values in this order: uncompressed size, compressed size, then
    // offset.
    ApplyZip64(entry.extra, {&entry.uncompressedSize, &entry.compressedSize, &entry.localOffset});
    entry.encryption = EncryptionOf(entry.flags);
    // Runs after EncryptionOf, so the AES field overrides the traditional encryption that flag bit
    // 0 alone would give.
    if (entry.method == kAesMethod) ApplyAesField(entry);
    at = nameAt + nameSize + extraSize + commentSize;
    return entry;
}

}  // namespace

std::uint64_t HeldUncompressedSize(const ZipDirectoryEntry& entry) {
    const std::uint64_t central = entry.uncompressedSize;
    const std::uint64_t local = entry.localUncompressedSize.value_or(central);
    // When the two sizes agree in their low 32 bits, the smaller is held; for example, central
    // 0x100000010 and local 0x10 hold 0x10. When the low bits differ, the central size wins.
    const std::uint64_t held =
        (local & kLow32) == (central & kLow32) ? std::min(local, central) : central;
    // a plain stored entry's content is its data: a size above the data's only in its high bits
    // is the same writer's fault, in both headers at once
    if (entry.method == ZIP_CM_STORE && entry.encryption == ZIP_EM_NONE &&
        (held & kLow32) == (entry.compressedSize & kLow32)) {
        return std::min(held, entry.compressedSize);
    }
    return held;
}

std::optional<std::string_view> FindExtraField(std::string_view extra, std::uint16_t id) {
    std::size_t at = 0;
    // Walks id, size and payload triples. A field whose stated size runs past the end stops the
    // walk, giving nullopt instead of an error.
    while (at + 4 <= extra.size()) {
        const auto fieldId = static_cast<std::uint16_t>(Little(extra, at, 2));
        const std::size_t size = Little(extra, at + 2, 2);
        if (at + 4 + size > extra.size()) break;
        if (fieldId == id) return extra.substr(at + 4, size);
        at += 4 + size;
    }
    return std::nullopt;
}

ZipDirectory ReadZipDirectory(const ArchiveFile& file) {
    const EndRecord end = FindEnd(file);
    if (end.offset + end.size > file.Size() || end.size > file.Size()) NotAZip();
    ZipDirectory directory;
    directory.offset = end.offset;
    directory.size = end.size;
    directory.bytes = std::make_shared<const std::string>(
        file.Read(end.offset, static_cast<std::size_t>(end.size)));
    const std::string_view bytes = *directory.bytes;
    std::size_t at = 0;
    // Each record takes at least 46 bytes, so a count beyond that is not believed.
    directory.entries.reserve(
        static_cast<std::size_t>(std::min(end.entries, end.size / kCentralSize)));
    // Parsing follows the record count, not the directory size, so any bytes after the last record
    // are not read.
    for (std::uint64_t i = 0; i < end.entries; ++i) {
        directory.entries.push_back(ParseCentralRecord(bytes, at));
    }
    // Local headers are read only after every central record has parsed, so a bad directory fails
    // before any local read.
    for (auto& entry : directory.entries) ReadLocalHeader(file, entry);
    return directory;
}

}  // namespace tarnwick
