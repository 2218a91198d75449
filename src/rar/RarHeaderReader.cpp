/*
 * Reads the headers of a RAR archive, from a path or from one volume of SourceBytes seen as a
 * stdio stream, into a RarArchiveInfo. ReadOpenArchive finds the signature and picks a reader by
 * format. RAR 1.4 reads only the flag byte of its fixed header. The RAR 1.5–4.x and 5.0 readers
 * walk blocks from just past the signature, marking damage instead of throwing. They stop at the
 * end block, at encrypted headers, on cancellation, or where the next block's position cannot be
 * trusted. The 5.0 reader also records streamEdits: byte ranges to drop or replace so that
 * libarchive can read the entries after them.
 */
#include "rar/RarHeaderReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "rar/RarEntryHeaders.h"
#include "rar/RarLegacyNames.h"
#include "rar/format/ByteCodec.h"
#include "rar/format/Rar3Format.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick {
namespace {

// RAR 1.5 to 4.x block types and flags, in this reader's words.
constexpr int kMainBlock = rar3::kMain;
constexpr int kFileBlock = rar3::kFile;
constexpr int kEndBlock = rar3::kEnd;
constexpr unsigned kMainVolume = rar3::kVolume;
constexpr unsigned kMainSolid = rar3::kSolid;
constexpr unsigned kMainNewNaming = rar3::kNewNumbering;
constexpr unsigned kMainEncryptedHeaders = rar3::kHeadersEncrypted;
constexpr unsigned kMainFirstVolume = rar3::kFirstVolume;
constexpr unsigned kEndNextVolume = rar3::kMoreVolumes;

// RAR 5.0 header types and flags, in this reader's words.
constexpr std::uint64_t kMain5 = rar5::kMain;
constexpr std::uint64_t kFile5 = rar5::kFile;
constexpr std::uint64_t kEncryption5 = rar5::kEncryption;
constexpr std::uint64_t kEnd5 = rar5::kEnd;
constexpr std::uint64_t kHasExtra5 = rar5::kHasExtra;
constexpr std::uint64_t kHasData5 = rar5::kHasData;
constexpr std::uint64_t kSkipIfUnknown5 = rar5::kSkipIfUnknown;
constexpr std::uint64_t kMainVolume5 = rar5::kVolume;
constexpr std::uint64_t kMainNumbered5 = rar5::kVolumeNumber;
constexpr std::uint64_t kMainSolid5 = rar5::kSolid;
constexpr std::uint64_t kFileSizeUnknown5 = rar5::kSizeUnknown;
constexpr std::uint64_t kEndNotLast5 = rar5::kMoreVolumes;
// libarchive gives up on the whole archive at a RAR 5.0 name of no bytes or of more than this.
constexpr std::size_t kLongestNameLibarchiveTakes = 2047;

// Called with each path before ReadRarArchive opens it. The pointer is atomic so it can be set
// while reads run on other threads, and it is not consulted for SourceBytes reads.
std::atomic<HeaderReadObserver> g_headerReadObserver = nullptr;

// Closes the stream when File goes out of scope; a null File from a failed open is never passed to
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// False on a failed seek or a short read, so a block cut off by the end of the file counts as
// unreadable.
bool ReadAt(std::FILE* file, std::int64_t offset, void* buffer, std::size_t size) {
    return fseeko(file, offset, SEEK_SET) == 0 && std::fread(buffer, 1, size, file) == size;
}

void ReadRar14(std::FILE* file, RarArchiveInfo& info) {
    unsigned char head[7];
    if (!ReadAt(file, 0, head, sizeof head)) {
        info.headerDamaged = true;
        return;
    }
    // Only the volume and solid bits of the flag byte are read. No entries are listed for this
    // format.
    info.volume = head[6] & 0x01;
    info.solid = head[6] & 0x08;
    info.firstVolume = !info.volume;
}

void ReadFileHeader15(const std::vector<unsigned char>& h, std::int64_t offset,
                      RarArchiveInfo& info) {
    const auto block = rar3::DecodeBlockAsItStands(h);
    const auto fields = block ? rar3::DecodeFileFields(*block) : std::nullopt;
    if (!fields) {
        info.headerDamaged = true;
        return;
    }
    // An oversized entry is still recorded, but the archive is marked damaged.
    if (fields->unpackedSize > kLargestEntrySize) info.headerDamaged = true;
    RarEntryHeader entry = EntryHeaderOf(*block, *fields);
    // Offsets are relative to the signature, so bytes before it do not shift them; the data
    // follows the whole header.
    entry.headerOffset = offset - info.signatureOffset;
    entry.dataOffset = entry.headerOffset + static_cast<std::int64_t>(h.size());
    info.entries.push_back(std::move(entry));
}

void ReadRar15(std::FILE* file, RarArchiveInfo& info, const std::atomic<bool>* cancel) {
    // A short read here ends the walk without marking damage, since an archive may stop without an
    // end block.
    std::int64_t offset = info.signatureOffset + kSignature15.size();
    bool firstBlock = true;
    while (!(cancel && *cancel)) {
        unsigned char head[rar3::kBaseSize] = {};
        // an archive may end without an end block
        if (!ReadAt(file, offset, head, sizeof head)) return;
        const std::size_t size = rar3::HeaderSizeOf(head);
        std::vector<unsigned char> h(size);
        // A declared size smaller than the base header, or a header cut off by the file's end,
        // marks damage and stops the walk.
        const auto block = size >= sizeof head && ReadAt(file, offset, h.data(), size)
                               ? rar3::DecodeBlockAsItStands(h)
                               : std::nullopt;
        if (!block) {
            info.headerDamaged = true;
            return;
        }
        const int type = block->type;
        const unsigned flags = block->flags;
        // every archive opens with its main header; an entry header carries its own checksum
        if (std::exchange(firstBlock, false) && type != kMainBlock) info.headerDamaged = true;
        // Other block types are taken as they stand; only entry headers must also pass their
        // checksum.
        if (type == kFileBlock && !rar3::DecodeBlock(h)) info.headerDamaged = true;
        const auto dataSize = BlockDataSize15(h.data(), size);
        // Without a data size the next block's offset is unknown, so the walk stops.
        if (!dataSize) {
            info.headerDamaged = true;
            return;
        }
        if (type == kMainBlock) {
            info.volume = flags & kMainVolume;
            info.solid = flags & kMainSolid;
            info.newNaming = flags & kMainNewNaming;
            info.firstVolume = flags & kMainFirstVolume;
            if (flags & kMainEncryptedHeaders) {
                // The rest of the headers cannot be read without a key, so the walk stops here.
                info.encryptedHeaders = true;
                return;
            }
        } else if (type == kFileBlock) {
            ReadFileHeader15(h, offset, info);
        } else if (type == kEndBlock) {
            info.hasNextVolume = flags & kEndNextVolume;
            return;
        }
        // The next block starts past this header and its data.
        offset += size + *dataSize;
    }
}

// The main header's fields without the extra area, when the header holds bytes beyond both.
std::optional<std::string> ShortMainHeader50(const rar5::Block& main) {
    ByteReader fields(main.body);
    const std::uint64_t archiveFlags = fields.Vint();
    const std::uint64_t volumeNumber = (archiveFlags & kMainNumbered5) ? fields.Vint() : 0;
    // Returns nullopt when the block carries data, when the fields fail to decode, or when no
    // bytes follow them. In that last case there is nothing to cut.
    if ((main.flags & kHasData5) || !fields.ok() || fields.remaining() == 0) return std::nullopt;
    // The extra flag is cleared and the body holds only the archive flags and, when numbered, the
    // volume number.
    rar5::Block shorter{kMain5, main.flags & ~kHasExtra5, {}, {}, 0};
    PutVint(shorter.body, archiveFlags);
    if (archiveFlags & kMainNumbered5) PutVint(shorter.body, volumeNumber);
    const Bytes header = rar5::EncodeBlock(shorter);
    return std::string(header.begin(), header.end());
}

// The first field of a block's body: the archive flags of a main header, the end's flags.
std::uint64_t FirstField50(const rar5::Block& block) {
    ByteReader fields(block.body);
    const std::uint64_t value = fields.Vint();
    // A field that fails to decode reads as 0, so every flag tested on it reads as clear.
    return fields.ok() ? value : 0;
}

void ReadFileHeader50(const rar5::Block& block, std::int64_t offset, RarArchiveInfo& info) {
    const auto fields = rar5::DecodeFileFields(block.body);
    if (!fields) {
        info.headerDamaged = true;
        return;
    }
    const bool sizeUnknown = fields->fileFlags & kFileSizeUnknown5;
    // An entry flagged with unknown size is exempt from the size limit.
    if (fields->unpackedSize > kLargestEntrySize && !sizeUnknown) info.headerDamaged = true;
    const auto records = rar5::DecodeExtra(block.extra);
    RarEntryHeader entry =
        EntryHeaderOf(block, *fields, records.value_or(std::vector<rar5::ExtraRecord>{}));
    entry.headerOffset = offset - info.signatureOffset;
    info.entries.push_back(std::move(entry));
}

// An entry whose name libarchive refuses would end the reading of every entry after it. Where
// its bytes stand alone (not in a solid stream, not split across volumes, wholly in the file),
// its block and data are edited out, so the entries after it can still be read; the entry is
// marked, for the run to report.
void LeaveOutUnnamable(RarArchiveInfo& info, RarEntryHeader& entry, std::int64_t offset,
                       std::int64_t blockSize, std::int64_t dataSize, std::int64_t fileSize) {
    const bool unnamable =
        entry.storedName.empty() || entry.storedName.size() > kLongestNameLibarchiveTakes;
    // Example: offset 100, blockSize 40, dataSize 500, fileSize 1000. 500 ≤ 1000 − 140 = 860, so
    // bytes 100 to 639 are cut as one edit, provided the archive is not solid and the entry is not
    // split across volumes.
    const bool standsAlone = !info.solid && dataSize >= 0 && !entry.continuedFromPrevious &&
                             !entry.continuesInNext && dataSize <= fileSize - (offset + blockSize);
    if (!unnamable || !standsAlone) return;
    info.streamEdits.push_back({offset, blockSize + dataSize, {}});
    entry.leftOut = true;
}

std::int64_t SizeOf(std::FILE* file) {
    // A failed seek gives 0, and with 0 no data-bearing block passes the in-file tests below.
    return fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : 0;
}

void ReadRar50(std::FILE* file, RarArchiveInfo& info, const std::atomic<bool>* cancel) {
    const std::int64_t fileSize = SizeOf(file);
    std::int64_t offset = info.signatureOffset + kSignature50.size();
    while (!(cancel && *cancel)) {
        // a checksum, then the header size as a vint of at most three bytes
        Bytes header(7);
        if (fseeko(file, offset, SEEK_SET) != 0) return;
        // A read of fewer than 5 bytes ends the walk without damage, since the file simply ends
        // there.
        header.resize(std::fread(header.data(), 1, header.size(), file));
        if (header.size() < 5) return;
        const auto length = rar5::HeaderLengthFrom(header);
        if (length) header.resize(*length);
        const auto block = length && ReadAt(file, offset, header.data(), header.size())
                               ? rar5::DecodeBlockAsItStands(header)
                               : std::nullopt;
        if (!block) {
            info.headerDamaged = true;
            return;
        }
        // Undamaged but checksum-failing blocks are still used for their fields, but none of them
        // gives rise to a stream edit.
        const bool intact = rar5::DecodeBlock(header).has_value();
        if (!intact) info.headerDamaged = true;
        const std::uint64_t type = block->type;
        const std::uint64_t flags = block->flags;
        const std::uint64_t dataSize = block->dataSize;
        const auto blockSize = static_cast<std::int64_t>(header.size());
        if (type == kMain5) {
            auto shorter = ShortMainHeader50(*block);
            // The main header is replaced by its shorter encoding only when its checksum held.
            if (intact && shorter) info.streamEdits.push_back({offset, blockSize, *shorter});
            const std::uint64_t archiveFlags = FirstField50(*block);
            info.volume = archiveFlags & kMainVolume5;
            // A 5.0 volume counts as first only when it carries no volume number.
            info.firstVolume = info.volume && !(archiveFlags & kMainNumbered5);
            info.newNaming = true;
            info.solid = archiveFlags & kMainSolid5;
        } else if (type == kEncryption5) {
            info.encryptedHeaders = true;
            return;
        } else if (type == kFile5) {
            const std::size_t before = info.entries.size();
            ReadFileHeader50(*block, offset, info);
            // Leaving out is tried only when an entry was actually added and its header passed its
            // checksum.
            if (info.entries.size() > before && intact) {
                LeaveOutUnnamable(info, info.entries.back(), offset, blockSize,
                                  static_cast<std::int64_t>(dataSize), fileSize);
            }
        } else if (type == kEnd5) {
            info.hasNextVolume = FirstField50(*block) & kEndNotLast5;
            return;
        }
        // This applies to every block type that reaches it, the main header included, and stops
        // the walk since the next offset cannot be trusted.
        if (dataSize > kLargestEntrySize) {
            info.headerDamaged = true;
            return;
        }
        const bool knownType = type >= kMain5 && type <= kEnd5;
        // an edit never reaches past the file's end, even for a block whose data does
        const bool dataInFile =
            static_cast<std::int64_t>(dataSize) <= fileSize - (offset + blockSize);
        // An intact block of a type outside main to end, flagged to be skipped when unknown, is
        // cut together with its data.
        if (intact && !knownType && (flags & kSkipIfUnknown5) && dataInFile) {
            info.streamEdits.push_back(
                {offset, blockSize + static_cast<std::int64_t>(dataSize), {}});
        }
        offset += blockSize + static_cast<std::int64_t>(dataSize);
    }
}

}  // namespace

void SetHeaderReadObserver(HeaderReadObserver observer) {
    g_headerReadObserver = observer;
}

namespace {

RarArchiveInfo ReadOpenArchive(std::FILE* file, const std::atomic<bool>* cancel) {
    RarArchiveInfo info;
    info.opened = true;
    const RarSignature signature = FindRarSignature(file);
    info.format = signature.format;
    info.signatureOffset = signature.offset;
    switch (info.format) {
        case RarFormat::Rar14:
            ReadRar14(file, info);
            break;
        case RarFormat::Rar15:
            ReadRar15(file, info, cancel);
            DecodeLegacyNames(info.entries);
            // before RAR 3.0 no flag marks the first volume: it is the one not continuing another
            if (info.volume && !info.firstVolume && info.FirstEntryVersion() < 29 &&
                !info.entries.empty() && !info.entries.front().continuedFromPrevious) {
                info.firstVolume = true;
            }
            break;
        case RarFormat::Rar50:
            ReadRar50(file, info, cancel);
            break;
        case RarFormat::None:
            break;
    }
    return info;
}

// A volume of a source's bytes as a read-only stdio stream, for the reader above.
struct SourceVolume {
    SourceBytes& bytes;
    std::size_t volume;
    std::int64_t position = 0;
};

// Advances the position by what was read; a result of 0 or less is passed to stdio as end of file
// or an error.
ssize_t ReadSourceVolume(void* cookie, char* buffer, std::size_t size) {
    auto& source = *static_cast<SourceVolume*>(cookie);
    const std::int64_t got = source.bytes.ReadAt(source.volume, source.position, {buffer, size});
    if (got > 0) source.position += got;
    return static_cast<ssize_t>(got);
}

int SeekSourceVolume(void* cookie, off64_t* offset, int whence) {
    auto& source = *static_cast<SourceVolume*>(cookie);
    const std::int64_t base = whence == SEEK_CUR   ? source.position
                              : whence == SEEK_END ? source.bytes.VolumeSize(source.volume)
                                                   : 0;
    // A negative base, such as a volume of unknown size, or a target before 0 fails the seek.
    // Example: SEEK_END with size 1000 and offset −7 lands at 993.
    if (base < 0 || base + *offset < 0) return -1;
    source.position = base + *offset;
    *offset = source.position;
    return 0;
}

}  // namespace

RarArchiveInfo ReadRarArchive(const std::string& path, const std::atomic<bool>* cancel) {
    if (const HeaderReadObserver observer = g_headerReadObserver) observer(path);
    const File file(std::fopen(path.c_str(), "rb"));
    if (file) return ReadOpenArchive(file.get(), cancel);
    RarArchiveInfo unopened;
    // opened stays unset here, since only ReadOpenArchive sets it; the errno from fopen travels
    // with the result.
    unopened.openError = errno;
    return unopened;
}

RarArchiveInfo ReadRarArchive(SourceBytes& bytes, std::size_t volume,
                              const std::atomic<bool>* cancel) {
    SourceVolume source{bytes, volume};
    const File file(
        fopencookie(&source, "rb", {ReadSourceVolume, nullptr, SeekSourceVolume, nullptr}));
    // A stream that cannot be made, or a volume of negative size, gives a default RarArchiveInfo
    // with no open error recorded.
    return file && bytes.VolumeSize(volume) >= 0 ? ReadOpenArchive(file.get(), cancel)
                                                 : RarArchiveInfo{};
}

}  // namespace tarnwick
