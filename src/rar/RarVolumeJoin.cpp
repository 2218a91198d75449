#include "rar/RarVolumeJoin.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
    std::size_t volume = 0;  // in the set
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

// Lays out the joined archive as pieces, volume by volume.
class Joiner {
public:
    Joiner(const VolumeSet& set, const std::atomic<bool>& cancel) : m_set(set), m_cancel(cancel) {}

    // False when the join cannot go on: a volume ends inside its data, or cancel.
    bool JoinVolume(std::size_t volume, const RarArchiveInfo& info, bool first) {
        const UniqueFd fd(::open(m_set.volumes[volume].c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.Get() < 0 || info.format != RarFormat::Rar15) return Damage();
        m_volumeSizes.resize(std::max(m_volumeSizes.size(), volume + 1), 0);
        m_volumeSizes[volume] = ::lseek(fd.Get(), 0, SEEK_END);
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

    // Ends with an entry left unfinished by a missing volume as it stands, then the end block.
    void Finish() {
        if (m_pending) WritePending();
        unsigned char end[7] = {0, 0, kEndBlock, 0, 0, 7, 0};
        PutLe16(end + 3, kSkipIfUnknown);
        PutLe16(end, HeaderCrc15(end, sizeof end));
        Write(end, sizeof end);
    }

    std::vector<JoinedVolumes::Piece> pieces;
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

    bool Take(std::size_t volume, const Block& block) {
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
        lastVolumeOf[block.Name()] = m_set.volumes[volume];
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

    bool CopyBlock(std::size_t volume, const Block& block) {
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
        lastVolumeOf[entry.name] = m_set.volumes[entry.parts.back().volume];
        if (!Write(h.data(), h.size())) return false;
        for (const auto& part : entry.parts) {
            if (!CopyData(part)) return false;
        }
        return true;
    }

    // A volume that ends inside the data ends the joined archive there too.
    bool CopyData(const DataPart& part) {
        if (m_cancel) return false;
        const std::int64_t held =
            std::clamp<std::int64_t>(m_volumeSizes[part.volume] - part.at, 0, part.size);
        if (held > 0) pieces.push_back({held, {}, part.volume, part.at});
        if (held == part.size) return true;
        damaged = true;
        return false;
    }

    bool Write(const unsigned char* data, std::size_t size) {
        if (pieces.empty() || pieces.back().own.empty()) pieces.push_back({});
        pieces.back().own.append(reinterpret_cast<const char*>(data), size);
        pieces.back().size = static_cast<std::int64_t>(pieces.back().own.size());
        return true;
    }

    const VolumeSet& m_set;
    const std::atomic<bool>& m_cancel;
    std::vector<std::int64_t> m_volumeSizes;  // of the volumes joined so far
    std::optional<SplitEntry> m_pending;
};

}  // namespace

std::shared_ptr<JoinedVolumes> JoinedVolumes::Join(const VolumeSet& set,
                                                   const std::atomic<bool>& cancel) {
    if (set.volumes.empty()) return nullptr;
    Joiner joiner(set, cancel);
    bool going = true;
    for (std::size_t i = 0; going && i < set.volumes.size(); ++i) {
        going = joiner.JoinVolume(i, set.HeadersOf(i), i == 0);
    }
    if (cancel) return nullptr;
    joiner.Finish();
    std::shared_ptr<JoinedVolumes> joined(new JoinedVolumes(set, std::move(joiner.pieces)));
    joined->m_lastVolumeOf = std::move(joiner.lastVolumeOf);
    joined->m_damaged = joiner.damaged;
    return joined;
}

JoinedVolumes::JoinedVolumes(const VolumeSet& set, std::vector<Piece> pieces)
    : m_volumes(set.volumes),
      m_pieces(std::move(pieces)),
      m_firstVolume(set.volumes.empty() ? std::string() : set.volumes.front()) {
    for (const Piece& piece : m_pieces) {
        m_starts.push_back(m_size);
        m_size += piece.size;
    }
}

std::int64_t JoinedVolumes::VolumeSize(std::size_t i) {
    return i == 0 ? m_size : -1;
}

std::int64_t JoinedVolumes::ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) {
    if (i != 0 || offset < 0) return -1;
    // the piece that holds offset, then as many after it as the buffer takes
    auto piece = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    std::size_t filled = 0;
    for (std::size_t at = piece - m_starts.begin();
         at > 0 && at <= m_pieces.size() && filled < buffer.size() && offset < m_size; ++at) {
        const Piece& run = m_pieces[at - 1];
        const std::int64_t into = offset - m_starts[at - 1];
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(run.size - into, buffer.size() - filled));
        if (!run.own.empty()) {
            std::copy_n(run.own.data() + into, want, buffer.data() + filled);
        } else if (m_volumes.ReadAt(run.volume, run.volumeOffset + into,
                                    buffer.subspan(filled, want)) != std::int64_t(want)) {
            return -1;  // the volume changed under the job
        }
        filled += want;
        offset += static_cast<std::int64_t>(want);
    }
    return static_cast<std::int64_t>(filled);
}

std::string JoinedVolumes::VolumeOf(const std::string& entryName) const {
    const auto found = m_lastVolumeOf.find(entryName);
    return found == m_lastVolumeOf.end() ? m_firstVolume : found->second;
}

}  // namespace tarnwick
