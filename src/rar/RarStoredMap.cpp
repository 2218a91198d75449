/*
 * Maps a stored-only RAR set in two stages. Each volume's block headers are walked in order into
 * slices, and then the slices of an entry split across volumes are joined. VolumeBytes owns one
 * volume's descriptor and reads it by position. FinishEncryptedHeader completes an encrypted
 * header whose first cipher block is already in hand. Only a walk through every volume yields
 * entries; RAR 1.5-4.x names are then decoded together.
 */
#include "rar/RarStoredMap.h"

#include <fcntl.h>
#include <unistd.h>

#include "rar/RarLegacyNames.h"
#include "rar/RarStoredWalk.h"

namespace tarnwick {
namespace stored {

VolumeBytes::VolumeBytes(int fd) : m_fd(fd) {
    if (m_fd >= 0) m_size = ::lseek(m_fd, 0, SEEK_END);
}

VolumeBytes::~VolumeBytes() {
    if (m_fd >= 0) ::close(m_fd);
}

bool VolumeBytes::ReadAt(std::int64_t offset, std::span<std::uint8_t> out) const {
    while (!out.empty()) {
        const ssize_t got = ::pread(m_fd, out.data(), out.size(), offset);
        // End of file and an error both fail the read, so reading past a volume's end fails rather
        // than returning fewer bytes.
        if (got <= 0) return false;
        out = out.subspan(static_cast<std::size_t>(got));
        offset += got;
    }
    return true;
}

std::optional<RawHeader> FinishEncryptedHeader(Bytes first, std::size_t size, std::int64_t blocksAt,
                                               rarcrypto::AesCbc& cipher, const ReadBytes& read) {
    using rarcrypto::kAesBlock;
    // The header is read as whole cipher blocks, and its first block is already in first. For
    // example, a 40-byte header padded to 48 reads 32 more bytes at blocksAt + 16. The next header
    // then starts at blocksAt + 48, and the bytes are cut back to 40.
    const std::size_t padded = rarcrypto::PaddedToBlock(size);
    RawHeader header{std::move(first), blocksAt + static_cast<std::int64_t>(padded)};
    header.bytes.resize(padded);
    const auto rest = std::span(header.bytes).subspan(kAesBlock);
    if (!read(blocksAt + static_cast<std::int64_t>(kAesBlock), rest) || !cipher.Apply(rest)) {
        return std::nullopt;
    }
    header.bytes.resize(size);
    return header;
}

}  // namespace stored

namespace {

using stored::Slice;

// A slice that continues the entry before it (same name, that one split after) joins it: its
// piece is added, and its checks, being the later ones, replace the earlier slice's.
std::vector<StoredEntry> JoinSlices(std::vector<Slice> slices) {
    std::vector<StoredEntry> entries;
    bool open = false;  // the last entry continues in the next volume
    for (Slice& slice : slices) {
        StoredEntry& piece = slice.entry;
        // A slice joins the previous entry only when all three hold: it was split before, the
        // previous entry said it continues, and the names match. Otherwise it starts a new entry,
        // even with splitBefore set.
        if (slice.splitBefore && open && entries.back().header.name == piece.header.name) {
            StoredEntry& whole = entries.back();
            whole.pieces.push_back(piece.pieces.front());
            whole.crc = piece.crc;
            whole.blake2 = piece.blake2;
            whole.header.continuesInNext = slice.splitAfter;
        } else {
            entries.push_back(std::move(piece));
        }
        open = slice.splitAfter;
    }
    return entries;
}

// RAR 1.5-4.x names without a Unicode form are judged together, as the header reader does.
void DecodeNames(std::vector<StoredEntry>& entries) {
    std::vector<RarEntryHeader> headers;
    for (const auto& entry : entries) headers.push_back(entry.header);
    DecodeLegacyNames(headers);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].header.name = headers[i].name;
    }
}

}  // namespace

StoredMap MapStoredEntries(const VolumeSet& set, const std::string& password,
                           const std::atomic<bool>& cancel) {
    StoredMap map;
    stored::KeyCache keys{password, cancel, {}, {}};
    std::vector<Slice> slices;
    bool headersEncrypted = false;
    // The first volume's format decides the walk. A set of any other format keeps NeedsEngine and
    // returns after its first volume.
    const RarFormat format = set.HeadersOf(0).format;
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
        // a volume that cannot be opened goes to the engines, which name it
        map.outcome = StoredMapOutcome::NeedsEngine;
        const stored::VolumeBytes volume(set.OpenVolume(i));
        if (!volume.Opened()) return map;
        const std::int64_t start = set.HeadersOf(i).signatureOffset;
        if (format == RarFormat::Rar50) {
            map.outcome = stored::WalkVolume5(volume, i, start, keys, slices);
        } else if (format == RarFormat::Rar15) {
            map.outcome = stored::WalkVolume3(volume, i, start, keys, slices, headersEncrypted);
        }
        // Any volume that does not come out Ok ends the walk. The slices read so far are dropped,
        // and the map carries no entries.
        if (map.outcome != StoredMapOutcome::Ok) return map;
    }
    map.entries = JoinSlices(std::move(slices));
    if (format == RarFormat::Rar15) {
        DecodeNames(map.entries);
        for (const auto& entry : map.entries) {
            // An encrypted entry behind plain RAR 1.5-4.x headers leaves its checksum as the only
            // proof of the password.
            if (entry.cipher != StoredCipher::None && !headersEncrypted)
                map.passwordCheckedByData = true;
        }
    }
    return map;
}

}  // namespace tarnwick
