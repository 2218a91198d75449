#include "rar/RarVolumeJoin.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "output/UniqueFd.h"
#include "rar/RarHeaderReader.h"
#include "rar/RarUnicodeName.h"
#include "rar/format/ByteCodec.h"
#include "rar/format/Rar3Format.h"

namespace tarnwick {
namespace {

constexpr std::int64_t kMarkerSize = kSignature15.size();
constexpr int kMainBlock = rar3::kMain;
constexpr int kFileBlock = rar3::kFile;
constexpr int kEndBlock = rar3::kEnd;
constexpr unsigned kSkipIfUnknown = rar3::kSkipIfUnknown;
constexpr unsigned kSplitBefore = rar3::kSplitBefore;
constexpr unsigned kSplitAfter = rar3::kSplitAfter;
constexpr unsigned kUnicodeName = rar3::kUnicodeName;
constexpr unsigned kLarge = rar3::kLargeSizes;
constexpr unsigned kMainEncryptedHeaders = rar3::kHeadersEncrypted;
// volume, new naming and first volume: none of them holds for the joined archive
constexpr unsigned kMainVolumeFlags = rar3::kVolume | rar3::kNewNumbering | rar3::kFirstVolume;
constexpr std::size_t kFileHeaderFixed = rar3::kFileFixedSize;
constexpr std::size_t kLargeFields = rar3::kLargeSizesSize;
constexpr std::size_t kCopyBlock = 64 * 1024;

bool ReadAt(int fd, std::int64_t offset, unsigned char* buffer, std::size_t size) {
    return ::pread(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

struct Block {
    std::vector<unsigned char> header;
    std::int64_t dataAt = 0;
    std::int64_t dataSize = 0;

    int Type() const { return header[2]; }
    unsigned Flags() const { return Le16(header.data() + 3); }
    // '/' separated, as our header reader names entries
    std::string Name() const {
        const std::size_t at = kFileHeaderFixed + (Flags() & kLarge ? kLargeFields : 0);
        const std::string_view field(
            reinterpret_cast<const char*>(header.data() + at),
            std::min<std::size_t>(Le16(header.data() + 26), header.size() - at));
        return NameOfRarEntry(field, Flags() & kUnicodeName).name;
    }
};

struct DataPart {
    std::string volume;
    std::int64_t at = 0;
    std::int64_t size = 0;
};

// A split entry whose parts have not all been seen yet.
struct SplitEntry {
    std::vector<unsigned char> header;  // the first part's
    std::string name;
    std::vector<DataPart> parts;
    std::uint32_t fileCrc = 0;  // the last part seen holds the unpacked file's
};

class Joiner {
public:
    Joiner(int out, const std::atomic<bool>& cancel, const JoinedVolumes::Progress& progress)
        : m_out(out), m_cancel(cancel), m_progress(progress) {}

    // False when the join cannot go on: a write failed, a volume ends inside its data, or cancel.
    bool JoinVolume(const std::string& volume, const RarArchiveInfo& info, bool first) {
        const UniqueFd fd(::open(volume.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.Get() < 0 || info.format != RarFormat::Rar15) return Damage();
        std::int64_t offset = info.signatureOffset + kMarkerSize;
        const auto main = ReadBlock(fd.Get(), offset);
        if (!main || main->Type() != kMainBlock || (main->Flags() & kMainEncryptedHeaders)) {
            return Damage();
        }
        if (first && !WriteMarkerAndMain(fd.Get(), info.signatureOffset, *main)) return false;
        offset = main->dataAt + main->dataSize;
        while (const auto block = ReadBlock(fd.Get(), offset)) {
            if (m_cancel) return false;
            if (block->Type() == kEndBlock) break;
            offset = block->dataAt + block->dataSize;
            if (!Take(volume, *block)) return false;
        }
        return true;
    }

    // Writes an entry left unfinished by a missing volume as it stands, then the end block.
    bool Finish() {
        if (m_pending && !WritePending()) return false;
        unsigned char end[7] = {0, 0, kEndBlock, 0, 0, 7, 0};
        PutLe16(end + 3, kSkipIfUnknown);
        PutLe16(end, HeaderCrc15(end, sizeof end));
        return Write(end, sizeof end);
    }

    std::map<std::string, std::string> lastVolumeOf;
    bool damaged = false;

private:
    bool Damage() {
        damaged = true;
        return true;
    }

    // Null at the volume's end or at a header that cannot be read (which marks the join damaged).
    std::optional<Block> ReadBlock(int fd, std::int64_t offset) {
        Block block;
        unsigned char head[7];
        if (!ReadAt(fd, offset, head, sizeof head)) return std::nullopt;
        const unsigned size = Le16(head + 5);
        const bool file = head[2] == kFileBlock;
        const unsigned flags = Le16(head + 3);
        const std::size_t least =
            file ? kFileHeaderFixed + (flags & kLarge ? kLargeFields : 0) : sizeof head;
        block.header.resize(size);
        if (size < least || !ReadAt(fd, offset, block.header.data(), size) ||
            (file && BlockCrc15(block.header.data(), size) != Le16(head))) {
            Damage();
            return std::nullopt;
        }
        const auto dataSize = BlockDataSize15(block.header.data(), size);
        if (!dataSize) {
            Damage();
            return std::nullopt;
        }
        block.dataSize = *dataSize;
        block.dataAt = offset + size;
        return block;
    }

    bool Take(const std::string& volume, const Block& block) {
        if (block.Type() != kFileBlock) return CopyBlock(volume, block);
        const unsigned flags = block.Flags();
        const DataPart part{volume, block.dataAt, block.dataSize};
        if (flags & kSplitBefore) {
            // the start of an entry continued from before the set's first volume is missing
            if (!m_pending) return true;
            if (m_pending->name != block.Name()) return Damage() && WritePending();
            m_pending->parts.push_back(part);
            m_pending->fileCrc = Le32(block.header.data() + 16);
            return (flags & kSplitAfter) || WritePending();
        }
        if (flags & kSplitAfter) {
            if (m_pending && !WritePending()) return false;
            m_pending = SplitEntry{block.header, block.Name(), {part}, 0};
            return true;
        }
        lastVolumeOf[block.Name()] = volume;
        return CopyBlock(volume, block);
    }

    bool WriteMarkerAndMain(int fd, std::int64_t signatureOffset, Block main) {
        unsigned char marker[kMarkerSize];
        if (!ReadAt(fd, signatureOffset, marker, sizeof marker) || !Write(marker, sizeof marker)) {
            return false;
        }
        auto& h = main.header;
        PutLe16(h.data() + 3, main.Flags() & ~kMainVolumeFlags);
        PutLe16(h.data(), BlockCrc15(h.data(), h.size()));
        return Write(h.data(), h.size());
    }

    bool CopyBlock(const std::string& volume, const Block& block) {
        return Write(block.header.data(), block.header.size()) &&
               CopyData({volume, block.dataAt, block.dataSize});
    }

    // One header for all the parts: no split flags, the whole packed size, the file's checksum.
    bool WritePending() {
        SplitEntry entry = std::move(*m_pending);
        m_pending.reset();
        std::int64_t packed = 0;
        for (const auto& part : entry.parts) packed += part.size;
        auto& h = entry.header;
        unsigned flags = Le16(h.data() + 3) & ~(kSplitBefore | kSplitAfter);
        if (packed > 0xffffffffLL && !(flags & kLarge)) {
            // the high halves go in front of the name; the unpacked size fitted in 32 bits
            if (h.size() + kLargeFields > 0xffff) return Damage();
            h.insert(h.begin() + kFileHeaderFixed, kLargeFields, 0);
            flags |= kLarge;
        }
        PutLe16(h.data() + 3, flags);
        PutLe16(h.data() + 5, static_cast<unsigned>(h.size()));
        PutLe32(h.data() + 7, static_cast<std::uint32_t>(packed));
        if (flags & kLarge) PutLe32(h.data() + 32, static_cast<std::uint32_t>(packed >> 32));
        if (entry.parts.size() > 1) PutLe32(h.data() + 16, entry.fileCrc);
        PutLe16(h.data(), BlockCrc15(h.data(), h.size()));
        lastVolumeOf[entry.name] = entry.parts.back().volume;
        if (!Write(h.data(), h.size())) return false;
        for (const auto& part : entry.parts) {
            if (!CopyData(part)) return false;
        }
        return true;
    }

    bool CopyData(const DataPart& part) {
        const UniqueFd fd(::open(part.volume.c_str(), O_RDONLY | O_CLOEXEC));
        for (std::int64_t done = 0; done < part.size;) {
            if (m_cancel) return false;
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(part.size - done, static_cast<std::int64_t>(kCopyBlock)));
            const ssize_t got = ::pread(fd.Get(), m_buffer.data(), want, part.at + done);
            if (got <= 0) {  // the volume ends inside the data
                damaged = true;
                return false;
            }
            if (!Write(m_buffer.data(), static_cast<std::size_t>(got))) return false;
            done += got;
        }
        return true;
    }

    bool Write(const unsigned char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t put = ::write(m_out, data, size);
            if (put <= 0) return false;
            data += put;
            size -= static_cast<std::size_t>(put);
            if (m_progress) m_progress(put);
        }
        return true;
    }

    int m_out;
    const std::atomic<bool>& m_cancel;
    const JoinedVolumes::Progress& m_progress;
    std::optional<SplitEntry> m_pending;
    std::vector<unsigned char> m_buffer = std::vector<unsigned char>(kCopyBlock);
};

}  // namespace

std::unique_ptr<JoinedVolumes> JoinedVolumes::Join(const VolumeSet& set, const std::string& folder,
                                                   const std::atomic<bool>& cancel,
                                                   const Progress& progress) {
    if (set.volumes.empty()) return nullptr;
    std::unique_ptr<JoinedVolumes> joined(new JoinedVolumes);
    const std::string path = (std::filesystem::path(folder) / "joined.rar").string();
    const UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0) return nullptr;
    joined->m_path = path;
    joined->m_firstVolume = set.volumes.front();
    Joiner joiner(out.Get(), cancel, progress);
    bool going = true;
    for (std::size_t i = 0; going && i < set.volumes.size(); ++i) {
        going = joiner.JoinVolume(set.volumes[i], set.HeadersOf(i), i == 0);
    }
    // a volume that ends inside its data ends the joined archive there too
    if ((!going && !joiner.damaged) || cancel || !joiner.Finish()) return nullptr;
    joined->m_lastVolumeOf = std::move(joiner.lastVolumeOf);
    joined->m_damaged = joiner.damaged;
    return joined;
}

JoinedVolumes::~JoinedVolumes() {
    ::unlink(m_path.c_str());
}

std::string JoinedVolumes::VolumeOf(const std::string& entryName) const {
    const auto found = m_lastVolumeOf.find(entryName);
    return found == m_lastVolumeOf.end() ? m_firstVolume : found->second;
}

}  // namespace tarnwick
