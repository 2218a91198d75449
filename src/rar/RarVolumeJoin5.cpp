// The RAR 5.0 join: blocks copied as they are, the main header without its volume fields and
// locator, split entries run together behind one header of our own.

#include <algorithm>

#include "rar/RarJoinLayout.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick {
namespace {

using namespace rar5;

struct RawBlock {
    Bytes header;  // as stored: CRC32, size and fields
    Block block;
    std::int64_t dataAt = 0;
};

struct Part {
    std::size_t volume = 0;
    std::int64_t at = 0;
    std::int64_t size = 0;
};

// A split entry whose parts have not all been seen yet.
struct SplitEntry {
    Block first;  // the first part's header
    FileFields fields;
    std::vector<Part> parts;
    Block last;  // the last part seen: it holds the unpacked file's checks
};

class Joiner5 {
public:
    Joiner5(const VolumeSet& set, SourceBytes& bytes, const std::atomic<bool>& cancel)
        : m_set(set), m_bytes(bytes), m_cancel(cancel) {}

    // False when the join cannot go on: encrypted headers, cancel, or a volume that ends inside
    // its data.
    bool JoinVolume(std::size_t volume, const RarArchiveInfo& info) {
        if (info.encryptedHeaders) {
            m_headersEncrypted = true;
            return false;
        }
        m_volume = volume;
        m_volumeSize = m_bytes.VolumeSize(volume);
        if (m_volumeSize < 0 || info.format != RarFormat::Rar50) return Damage();
        m_volumeSizes.resize(std::max(m_volumeSizes.size(), volume + 1), 0);
        m_volumeSizes[volume] = m_volumeSize;
        std::int64_t offset = info.signatureOffset + static_cast<std::int64_t>(kSignature.size());
        if (volume == 0) layout.AppendOwn(kSignature);
        while (const auto raw = ReadBlock(offset)) {
            if (m_cancel) return false;
            if (raw->block.type == kEnd) break;
            const auto dataSize = static_cast<std::int64_t>(raw->block.dataSize);
            offset = raw->dataAt + dataSize;
            if (!Take(volume, *raw)) return false;
        }
        return true;
    }

    // Ends with an entry left unfinished by a missing volume as it stands, then the end block.
    void Finish() {
        if (m_pending) WritePending();
        Block end;
        end.type = kEnd;
        end.body = {0};  // no volume follows
        layout.AppendOwn(EncodeBlock(end));
    }

    bool HeadersEncrypted() const { return m_headersEncrypted; }

    JoinLayout layout;

private:
    bool Damage() {
        layout.damaged = true;
        return true;
    }

    // Null at the volume's end or at a header that cannot be read (which marks the join damaged).
    std::optional<RawBlock> ReadBlock(std::int64_t offset) {
        Bytes start(
            static_cast<std::size_t>(std::clamp<std::int64_t>(m_volumeSize - offset, 0, 7)));
        if (start.size() < 5 || !ReadAt(offset, start)) return std::nullopt;
        const auto length = HeaderLengthFrom(start);
        RawBlock raw;
        raw.header.resize(length.value_or(0));
        std::optional<Block> block;
        if (length && ReadAt(offset, raw.header)) block = DecodeBlock(raw.header);
        if (!block) {
            Damage();
            return std::nullopt;
        }
        raw.block = std::move(*block);
        raw.dataAt = offset + static_cast<std::int64_t>(raw.header.size());
        // data that runs past the volume's end is cut there (the run that copies it says so),
        // however large a size the header claims
        const auto left = static_cast<std::uint64_t>(m_volumeSize - raw.dataAt);
        if (!(raw.block.flags & kHasData)) raw.block.dataSize = 0;
        raw.block.dataSize = std::min(raw.block.dataSize, left + 1);
        return raw;
    }

    bool ReadAt(std::int64_t offset, Bytes& out) const {
        return m_bytes.ReadWhole(m_volume, offset,
                                 {reinterpret_cast<char*>(out.data()), out.size()});
    }

    bool Take(std::size_t volume, const RawBlock& raw) {
        const Block& block = raw.block;
        const Part part{volume, raw.dataAt, static_cast<std::int64_t>(block.dataSize)};
        if (block.type == kMain) return volume > 0 || WriteMain(block);
        const bool split = (block.flags & (kSplitBefore | kSplitAfter)) != 0;
        const auto fields = split ? DecodeFileFields(block.body) : std::nullopt;
        if (split && !fields) return Damage();
        if (block.flags & kSplitBefore) {
            // the start of an entry continued from before the set's first volume is missing
            if (!m_pending) return true;
            if (m_pending->fields.name != fields->name) return Damage() && WritePending();
            m_pending->parts.push_back(part);
            m_pending->last = block;
            return (block.flags & kSplitAfter) || WritePending();
        }
        if (block.flags & kSplitAfter) {
            if (m_pending && !WritePending()) return false;
            m_pending = SplitEntry{block, *fields, {part}, block};
            return true;
        }
        if (block.type == kFile) {
            if (const auto plain = DecodeFileFields(block.body)) {
                layout.lastVolumeOf[plain->name] = m_set.volumes[volume];
            }
        }
        layout.AppendOwn(raw.header);
        return CopyData(part);
    }

    // The set's main header as a single archive's: not a volume, no volume number, and without
    // its extra area (the quick-open locator's offsets are the first volume's).
    bool WriteMain(Block main) {
        ByteReader reader(main.body);
        const std::uint64_t flags = reader.Vint();
        if (!reader.ok()) return Damage();
        if (flags & kVolumeNumber) reader.Vint();
        main.body.clear();
        PutVint(main.body, flags & ~(kVolume | kVolumeNumber));
        main.flags &= ~kHasExtra;
        main.extra.clear();
        layout.AppendOwn(EncodeBlock(main));
        return true;
    }

    // One header for all the parts: no split flags, the whole packed size, the last part's CRC32
    // and hash record, which are the unpacked file's.
    bool WritePending() {
        SplitEntry entry = std::move(*m_pending);
        m_pending.reset();
        Block joined = entry.first;
        joined.flags &= ~(kSplitBefore | kSplitAfter);
        joined.dataSize = 0;
        for (const auto& part : entry.parts)
            joined.dataSize += static_cast<std::uint64_t>(part.size);
        const auto last = DecodeFileFields(entry.last.body);
        if (last && (last->fileFlags & kHasCrc)) {
            entry.fields.fileFlags |= kHasCrc;
            entry.fields.crc = last->crc;
            joined.body = EncodeFileFields(entry.fields);
        }
        if (!ReplaceHashRecord(joined, entry.last)) return Damage();
        layout.lastVolumeOf[entry.fields.name] = m_set.volumes[entry.parts.back().volume];
        layout.AppendOwn(EncodeBlock(joined));
        for (const auto& part : entry.parts) {
            if (!CopyData(part)) return false;
        }
        return true;
    }

    // The hash record of `from`, in place of `into`'s own; false when an extra area is damaged.
    static bool ReplaceHashRecord(Block& into, const Block& from) {
        auto records = DecodeExtra(into.extra);
        const auto fromRecords = DecodeExtra(from.extra);
        if (!records || !fromRecords) return false;
        std::erase_if(*records, [](const ExtraRecord& r) { return r.type == kHashRecord; });
        for (const auto& record : *fromRecords) {
            if (record.type == kHashRecord) records->push_back(record);
        }
        into.extra = EncodeExtra(*records);
        into.flags = into.extra.empty() ? into.flags & ~kHasExtra : into.flags | kHasExtra;
        return true;
    }

    bool CopyData(const Part& part) {
        return !m_cancel &&
               layout.AppendRun(part.volume, part.at, part.size, m_volumeSizes[part.volume]);
    }

    const VolumeSet& m_set;
    SourceBytes& m_bytes;
    const std::atomic<bool>& m_cancel;
    std::size_t m_volume = 0;  // the volume being joined
    std::int64_t m_volumeSize = 0;
    std::vector<std::int64_t> m_volumeSizes;  // of the volumes joined so far
    bool m_headersEncrypted = false;
    std::optional<SplitEntry> m_pending;
};

}  // namespace

std::optional<JoinLayout> LayOutRar50Set(const VolumeSet& set, SourceBytes& bytes,
                                         const std::atomic<bool>& cancel) {
    Joiner5 joiner(set, bytes, cancel);
    bool going = true;
    for (std::size_t i = 0; going && i < set.volumes.size(); ++i) {
        going = joiner.JoinVolume(i, set.HeadersOf(i));
    }
    if (cancel || joiner.HeadersEncrypted()) return std::nullopt;
    joiner.Finish();
    return std::move(joiner.layout);
}

}  // namespace tarnwick
