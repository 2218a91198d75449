#include "zip/ZipDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

std::uint64_t Little(const std::string& bytes, std::size_t at, int size) {
    if (at + static_cast<std::size_t>(size) > bytes.size()) NotAZip();
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

class ArchiveFile {
public:
    explicit ArchiveFile(const std::string& path) : m_path(path) {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
            const int error = errno;
            if (m_fd >= 0) ::close(m_fd);
            throw CFileException("Cannot open", path, error);
        }
        m_size = static_cast<std::uint64_t>(info.st_size);
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile() { ::close(m_fd); }

    std::uint64_t Size() const { return m_size; }

    // Exactly `size` bytes at `offset`; fewer only past the end of the file.
    std::string Read(std::uint64_t offset, std::size_t size) const {
        std::string bytes(size, '\0');
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n =
                ::pread(m_fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw CFileException("Cannot read", m_path, errno);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

private:
    std::string m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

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
    const std::string end = file.Read(Little(locator, 8, 8), kZip64EndSize);
    if (end.size() < kZip64EndSize || Little(end, 0, 4) != kZip64EndSignature) NotAZip();
    return EndRecord{Little(end, 32, 8), Little(end, 40, 8), Little(end, 48, 8)};
}

// The last end record whose central directory lies before it, as libzip picks it.
EndRecord FindEnd(const ArchiveFile& file) {
    const std::uint64_t tailSize = std::min<std::uint64_t>(file.Size(), kEndSize + kMaxCommentSize);
    const std::uint64_t tailAt = file.Size() - tailSize;
    const std::string tail = file.Read(tailAt, static_cast<std::size_t>(tailSize));
    for (std::size_t at = tail.size() >= kEndSize ? tail.size() - kEndSize + 1 : 0; at-- > 0;) {
        if (Little(tail, at, 4) != kEndSignature) continue;
        const std::uint64_t endAt = tailAt + at;
        if (const auto zip64 = ReadZip64End(file, endAt)) return *zip64;
        const EndRecord end{Little(tail, at + 10, 2), Little(tail, at + 12, 4),
                            Little(tail, at + 16, 4)};
        if (end.offset + end.size <= endAt) return end;
    }
    NotAZip();
}

// Replaces the 32-bit fields that say "see the Zip64 field" by their Zip64 values, in order.
void ApplyZip64(const std::string& extra, std::initializer_list<std::uint64_t*> fields) {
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
    if (*entry.dataOffset > file.Size() || entry.compressedSize > file.Size() - *entry.dataOffset) {
        return std::nullopt;
    }
    const std::string descriptor = file.Read(*entry.dataOffset + entry.compressedSize, 24);
    const bool hasSignature =
        descriptor.size() >= 4 && Little(descriptor, 0, 4) == kDescriptorSignature;
    const std::size_t sizeBytes = zip64 ? 8 : 4;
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
        try {
            ApplyZip64(extra, {&uncompressed, &compressed});
        } catch (const CZipException&) {
            return;
        }
    }
    entry.localUncompressedSize = uncompressed;
}

ZipDirectoryEntry ParseCentralRecord(const std::string& directory, std::size_t& at) {
    if (Little(directory, at, 4) != kCentralSignature) NotAZip();
    ZipDirectoryEntry entry;
    entry.host = static_cast<std::uint8_t>(Little(directory, at + 5, 1));
    entry.flags = static_cast<std::uint16_t>(Little(directory, at + 8, 2));
    entry.compressedSize = Little(directory, at + 20, 4);
    entry.uncompressedSize = Little(directory, at + 24, 4);
    const std::size_t nameSize = Little(directory, at + 28, 2);
    const std::size_t extraSize = Little(directory, at + 30, 2);
    const std::size_t commentSize = Little(directory, at + 32, 2);
    entry.localOffset = Little(directory, at + 42, 4);
    const std::size_t nameAt = at + kCentralSize;
    if (nameAt + nameSize + extraSize + commentSize > directory.size()) NotAZip();
    entry.rawName = directory.substr(nameAt, nameSize);
    entry.extra = directory.substr(nameAt + nameSize, extraSize);
    ApplyZip64(entry.extra, {&entry.uncompressedSize, &entry.compressedSize, &entry.localOffset});
    at = nameAt + nameSize + extraSize + commentSize;
    return entry;
}

}  // namespace

std::uint64_t HeldUncompressedSize(const ZipDirectoryEntry& entry) {
    const std::uint64_t central = entry.uncompressedSize;
    const std::uint64_t local = entry.localUncompressedSize.value_or(central);
    return (local & kLow32) == (central & kLow32) ? std::min(local, central) : central;
}

std::optional<std::string> FindExtraField(const std::string& extra, std::uint16_t id) {
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const auto fieldId = static_cast<std::uint16_t>(Little(extra, at, 2));
        const std::size_t size = Little(extra, at + 2, 2);
        if (at + 4 + size > extra.size()) break;
        if (fieldId == id) return extra.substr(at + 4, size);
        at += 4 + size;
    }
    return std::nullopt;
}

ZipDirectory ReadZipDirectory(const std::string& path) {
    const ArchiveFile file(path);
    const EndRecord end = FindEnd(file);
    if (end.offset + end.size > file.Size() || end.size > file.Size()) NotAZip();
    ZipDirectory directory;
    directory.offset = end.offset;
    directory.size = end.size;
    const std::string bytes = file.Read(end.offset, static_cast<std::size_t>(end.size));
    std::size_t at = 0;
    // Each record takes at least 46 bytes, so a count beyond that is not believed.
    directory.entries.reserve(
        static_cast<std::size_t>(std::min(end.entries, end.size / kCentralSize)));
    for (std::uint64_t i = 0; i < end.entries; ++i) {
        directory.entries.push_back(ParseCentralRecord(bytes, at));
    }
    for (auto& entry : directory.entries) ReadLocalHeader(file, entry);
    return directory;
}

}  // namespace tarnwick
