// The RAR 1.5-4.x join: blocks copied as they are, split entries run together behind one
// header of our own.

#include "rar/RarJoinLayout.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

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
constexpr unsigned kMainEncryptedHeaders = rar3::kHeadersEncrypted;
// volume, new naming and first volume: none of them holds for the joined archive
constexpr unsigned kMainVolumeFlags = rar3::kVolume | rar3::kNewNumbering | rar3::kFirstVolume;

struct Block {
    Bytes header;  // as read: a block that passes unchanged is copied from these bytes
    rar3::Block fields;
    std::optional<rar3::FileFields> file;  // a file block's fields
    std::int64_t dataAt = 0;
    std::int64_t dataSize = 0;

    int Type() const { return fields.type; }
    unsigned Flags() const { return fields.flags; }
    // '/' separated, as our header reader names entries
    std::string Name() const {
        const std::string_view name(reinterpret_cast<const char*>(file->name.data()),
                                    file->name.size());
        return NameOfRarEntry(name, Flags() & kUnicodeName).name;
    }
};

struct DataPart {
    std::size_t volume = 0;  // in the set
    std::int64_t at = 0;
    std::int64_t size = 0;
};

// A split entry whose parts have not all been seen yet.
struct SplitEntry {
    rar3::Block header;  // the first part's
    rar3::FileFields file;
    std::string name;
    std::vector<DataPart> parts;
    std::uint32_t fileCrc = 0;  // the last part seen holds the unpacked file's
};

// Lays out the joined archive as pieces, volume by volume.
class Joiner {
public:
    Joiner(const VolumeSet& set, SourceBytes& bytes, const std::atomic<bool>& cancel)
        : m_set(set), m_bytes(bytes), m_cancel(cancel) {}

    // False when the join cannot go on: a volume ends inside its data, or cancel.
    bool JoinVolume(std::size_t volume, const RarArchiveInfo& info, bool first) {
        const std::int64_t size = m_bytes.VolumeSize(volume);
        if (size < 0 || info.format != RarFormat::Rar15) return Damage();
        m_volumeSizes.resize(std::max(m_volumeSizes.size(), volume + 1), 0);
        m_volumeSizes[volume] = size;
        std::int64_t offset = info.signatureOffset + kMarkerSize;
        const auto main = ReadBlock(volume, offset);
        if (!main || main->Type() != kMainBlock || (main->Flags() & kMainEncryptedHeaders)) {
            return Damage();
        }
        if (first && !WriteMarkerAndMain(info.signatureOffset, *main)) return false;
        offset = main->dataAt + main->dataSize;
        while (const auto block = ReadBlock(volume, offset)) {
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
        const Bytes end = rar3::EncodeBlock({kEndBlock, kSkipIfUnknown, {}});
        Write(end.data(), end.size());
    }

    JoinLayout layout;

private:
    bool Damage() {
        layout.damaged = true;
        return true;
    }

    // Null at the volume's end or at a header that cannot be read (which marks the join damaged):
    // a file block's checksum is checked, and its fields must decode.
    std::optional<Block> ReadBlock(std::size_t volume, std::int64_t offset) {
        Block block;
        block.header.resize(rar3::kBaseSize);
        if (!ReadAt(volume, offset, block.header.data(), block.header.size())) return std::nullopt;
        block.header.resize(rar3::HeaderSizeOf(block.header));
        const auto fields = block.header.size() >= rar3::kBaseSize &&
                                    ReadAt(volume, offset, block.header.data(), block.header.size())
                                ? rar3::DecodeBlockAsItStands(block.header)
                                : std::nullopt;
        if (fields) block.fields = *fields;
        if (fields && block.Type() == kFileBlock) {
            if (rar3::DecodeBlock(block.header)) block.file = rar3::DecodeFileFields(*fields);
            if (!block.file) return Damaged();
        }
        const auto dataSize =
            fields ? BlockDataSize15(block.header.data(), block.header.size()) : std::nullopt;
        if (!dataSize) return Damaged();
        block.dataSize = *dataSize;
        block.dataAt = offset + static_cast<std::int64_t>(block.header.size());
        return block;
    }

    std::nullopt_t Damaged() {
        Damage();
        return std::nullopt;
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
            m_pending->fileCrc = block.file->crc;
            return (flags & kSplitAfter) || WritePending();
        }
        if (flags & kSplitAfter) {
            if (m_pending && !WritePending()) return false;
            m_pending = SplitEntry{block.fields, *block.file, block.Name(), {part}, 0};
            return true;
        }
        layout.lastVolumeOf[block.Name()] = m_set.volumes[volume];
        return CopyBlock(volume, block);
    }

    bool WriteMarkerAndMain(std::int64_t signatureOffset, Block main) {
        unsigned char marker[kMarkerSize];
        if (!ReadAt(0, signatureOffset, marker, sizeof marker) || !Write(marker, sizeof marker)) {
            return false;
        }
        main.fields.flags &= static_cast<std::uint16_t>(~kMainVolumeFlags);
        const Bytes header = rar3::EncodeBlock(main.fields);
        return Write(header.data(), header.size());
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
        entry.header.flags &= static_cast<std::uint16_t>(~(kSplitBefore | kSplitAfter));
        entry.file.packSize = static_cast<std::uint64_t>(packed);
        if (entry.parts.size() > 1) entry.file.crc = entry.fileCrc;
        rar3::EncodeFileFields(entry.header, entry.file);
        const Bytes h = rar3::EncodeBlock(entry.header);
        if (h.size() > 0xffff) return Damage();  // no room for the sizes' high halves
        layout.lastVolumeOf[entry.name] = m_set.volumes[entry.parts.back().volume];
        if (!Write(h.data(), h.size())) return false;
        for (const auto& part : entry.parts) {
            if (!CopyData(part)) return false;
        }
        return true;
    }

    // A volume that ends inside the data ends the joined archive there too.
    bool CopyData(const DataPart& part) {
        return !m_cancel &&
               layout.AppendRun(part.volume, part.at, part.size, m_volumeSizes[part.volume]);
    }

    bool Write(const unsigned char* data, std::size_t size) {
        layout.AppendOwn({data, size});
        return true;
    }

    bool ReadAt(std::size_t volume, std::int64_t offset, unsigned char* buffer, std::size_t size) {
        return m_bytes.ReadWhole(volume, offset, {reinterpret_cast<char*>(buffer), size});
    }

    const VolumeSet& m_set;
    SourceBytes& m_bytes;
    const std::atomic<bool>& m_cancel;
    std::vector<std::int64_t> m_volumeSizes;  // of the volumes joined so far
    std::optional<SplitEntry> m_pending;
};

}  // namespace

std::optional<JoinLayout> LayOutRar15Set(const VolumeSet& set, SourceBytes& bytes,
                                         const std::atomic<bool>& cancel) {
    Joiner joiner(set, bytes, cancel);
    bool going = true;
    for (std::size_t i = 0; going && i < set.volumes.size(); ++i) {
        going = joiner.JoinVolume(i, set.HeadersOf(i), i == 0);
    }
    if (cancel) return std::nullopt;
    joiner.Finish();
    return std::move(joiner.layout);
}

}  // namespace tarnwick
