// The RAR volume set as an engine's source: every volume's headers, as our header reader read
// them, cross to the engine host as the source's format headers.

#include <fcntl.h>

#include "host/FileSourceBytes.h"
#include "host/WireFields.h"
#include "rar/RarEngine.h"

namespace tarnwick {
namespace {

using wire::Bit;
using wire::Bits;
using wire::FieldReader;
using wire::FieldWriter;

// Read-side bounds: a format value above Rar50 fails that volume's decode, while a kind above
// FileCopy is read back as a plain File.
constexpr auto kLastFormat = static_cast<std::uint64_t>(RarFormat::Rar50);
constexpr auto kLastKind = static_cast<std::uint64_t>(EntryKind::FileCopy);

// Fields go out in a fixed order with no tags, and ReadEntryHeader takes them back in that same
// order, so the two must change together. Signed values travel as their two's-complement unsigned
// form and cast back unchanged, so -1 survives the trip.
void WriteEntryHeader(FieldWriter& out, const RarEntryHeader& header) {
    out.U64(static_cast<std::uint64_t>(header.headerOffset));
    out.Text(header.name);
    out.Text(header.storedName);
    out.U64(static_cast<std::uint64_t>(header.unpackedSize));
    out.U64(header.version);
    out.U64(static_cast<std::uint64_t>(header.dictionarySize));
    out.U64(static_cast<std::uint64_t>(header.kind));
    out.Text(header.linkTarget);
    // Bit n is the nth flag in this list, matching the Bit(flags, n) reads. Bit 1 records whether
    // a time exists, because the two time fields below are written as 0 when it does not.
    out.U64(Bits({header.nameHasUnicodeForm, header.modified.has_value(), header.encrypted,
                  header.continuedFromPrevious, header.continuesInNext, header.solid}));
    out.U64(static_cast<std::uint64_t>(header.modified ? header.modified->seconds : 0));
    out.U64(static_cast<std::uint64_t>(header.modified ? header.modified->nanoseconds : 0));
    out.U64(header.dosTime);
    out.U64(static_cast<std::uint64_t>(header.dataOffset));
    out.U64(static_cast<std::uint64_t>(header.packedSize));
    out.U64(header.method);
    out.U64(header.crc32);
}

RarEntryHeader ReadEntryHeader(FieldReader& in) {
    RarEntryHeader header;
    header.headerOffset = static_cast<std::int64_t>(in.U64());
    header.name = in.Text();
    header.storedName = in.Text();
    header.unpackedSize = static_cast<std::int64_t>(in.U64());
    header.version = static_cast<unsigned>(in.U64());
    header.dictionarySize = static_cast<std::int64_t>(in.U64());
    const std::uint64_t kind = in.U64();
    // An unknown kind degrades to File rather than failing the decode.
    header.kind = kind <= kLastKind ? static_cast<EntryKind>(kind) : EntryKind::File;
    header.linkTarget = in.Text();
    const std::uint64_t flags = in.U64();
    header.nameHasUnicodeForm = Bit(flags, 0);
    header.encrypted = Bit(flags, 2);
    header.continuedFromPrevious = Bit(flags, 3);
    header.continuesInNext = Bit(flags, 4);
    header.solid = Bit(flags, 5);
    const auto seconds = static_cast<std::int64_t>(in.U64());
    const auto nanoseconds = static_cast<std::int32_t>(in.U64());
    // Both time fields are read even without a time, so the reader stays positioned at the next
    // field.
    if (Bit(flags, 1)) header.modified = EntryTime{seconds, nanoseconds};
    header.dosTime = static_cast<std::uint32_t>(in.U64());
    header.dataOffset = static_cast<std::int64_t>(in.U64());
    header.packedSize = static_cast<std::int64_t>(in.U64());
    header.method = static_cast<std::uint8_t>(in.U64());
    header.crc32 = static_cast<std::uint32_t>(in.U64());
    return header;
}

void WriteArchiveInfo(FieldWriter& out, const RarArchiveInfo& info) {
    out.U64(static_cast<std::uint64_t>(info.format));
    out.U64(static_cast<std::uint64_t>(info.signatureOffset));
    // Bits 0 to 7 go out in this order, as ReadArchiveInfo reads them back.
    out.U64(Bits({info.opened, info.volume, info.firstVolume, info.newNaming, info.encryptedHeaders,
                  info.solid, info.hasNextVolume, info.headerDamaged}));
    // Each list goes out as a count followed by its items, which lets the reader check the count
    // afterwards.
    out.U64(info.entries.size());
    for (const auto& entry : info.entries) WriteEntryHeader(out, entry);
    out.U64(info.streamEdits.size());
    for (const auto& edit : info.streamEdits) {
        out.U64(static_cast<std::uint64_t>(edit.offset));
        out.U64(static_cast<std::uint64_t>(edit.size));
        out.Text(edit.replacement);
    }
}

// Counts are bounded by the payload's size, so a wrong one fails the read instead of the memory.
std::optional<RarArchiveInfo> ReadArchiveInfo(FieldReader& in, std::size_t payloadSize) {
    RarArchiveInfo info;
    const std::uint64_t format = in.U64();
    info.signatureOffset = static_cast<std::int64_t>(in.U64());
    const std::uint64_t flags = in.U64();
    info.opened = Bit(flags, 0);
    info.volume = Bit(flags, 1);
    info.firstVolume = Bit(flags, 2);
    info.newNaming = Bit(flags, 3);
    info.encryptedHeaders = Bit(flags, 4);
    info.solid = Bit(flags, 5);
    info.hasNextVolume = Bit(flags, 6);
    info.headerDamaged = Bit(flags, 7);
    const std::uint64_t entries = in.U64();
    // Stops at a failed read or once the count passes the payload size. A count of a million in a
    // 200-byte payload ends by i = 201 at the latest, and the size check below then rejects the
    // volume.
    for (std::uint64_t i = 0; i < entries && i <= payloadSize && !in.Failed(); ++i) {
        info.entries.push_back(ReadEntryHeader(in));
    }
    const std::uint64_t edits = in.U64();
    for (std::uint64_t i = 0; i < edits && i <= payloadSize && !in.Failed(); ++i) {
        RarStreamEdit edit;
        edit.offset = static_cast<std::int64_t>(in.U64());
        edit.size = static_cast<std::int64_t>(in.U64());
        edit.replacement = in.Text();
        info.streamEdits.push_back(std::move(edit));
    }
    // Rejects an unknown format or any list shorter than its declared count; the format is cast to
    // the enum only after this check.
    if (format > kLastFormat || info.entries.size() != entries ||
        info.streamEdits.size() != edits) {
        return std::nullopt;
    }
    info.format = static_cast<RarFormat>(format);
    return info;
}

}  // namespace

// O_CLOEXEC keeps the descriptor from leaking into programs this process later executes.
int VolumeSet::OpenVolume(std::size_t i) const {
    return ::open(volumes[i].c_str(), O_RDONLY | O_CLOEXEC);
}

// Layout: the set's signature offset, the volume count, then each volume's headers. HeadersOf
// reads a volume from disk when its headers were not handed on.
EngineSource EngineSourceOf(const VolumeSet& set, std::shared_ptr<SourceBytes> bytes) {
    FieldWriter out;
    out.U64(static_cast<std::uint64_t>(set.signatureOffset));
    out.U64(set.volumes.size());
    for (std::size_t i = 0; i < set.volumes.size(); ++i) WriteArchiveInfo(out, set.HeadersOf(i));
    // Without bytes from the caller, the engine reads the volumes' own files.
    if (!bytes) bytes = BytesOfFiles(set.volumes);
    return EngineSource{set.volumes, out.Take(), std::move(bytes)};
}

// Volume paths come from the source itself, not from the encoded headers; only the headers are
// decoded here.
std::optional<VolumeSet> VolumeSetOf(const EngineSource& source) {
    const std::string_view bytes = source.formatHeaders;
    FieldReader in(bytes);
    VolumeSet set;
    set.volumes = source.volumes;
    set.signatureOffset = static_cast<std::int64_t>(in.U64());
    const std::uint64_t count = in.U64();
    // This is the same bounded loop as for entries; one volume that fails to decode fails the
    // whole set.
    for (std::uint64_t i = 0; i < count && i <= bytes.size() && !in.Failed(); ++i) {
        auto info = ReadArchiveInfo(in, bytes.size());
        if (!info) return std::nullopt;
        set.headers.push_back(std::move(*info));
    }
    // Requiring one decoded header set per volume path means the returned set's HeadersOf always
    // answers from the handed-on headers and never rereads a volume.
    if (!in.Complete() || set.headers.size() != count || count != set.volumes.size()) {
        return std::nullopt;
    }
    return set;
}

}  // namespace tarnwick
