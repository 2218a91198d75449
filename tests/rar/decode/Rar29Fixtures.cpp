/*
 * Turns the volumes of a RAR 1.5-4.x archive into one flat list of file entries, each with its
 * packed bytes. ReadPackedEntries reads each volume whole and hands it to ReadVolumeEntries.
 * ReadVolumeEntries finds the signature and walks the block headers, appending to one shared
 * vector. Because the vector is shared, a block marked split-before extends the last entry from
 * the previous volume, so the volumes must be given in order. A failed walk of any volume empties
 * the whole result.
 */
#include "rar/decode/Rar29Fixtures.h"

#include "rar/format/Rar3Format.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace tarnwick::testing {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields an empty vector, which then fails the signature search.
std::vector<std::uint8_t> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Appends the file blocks of one volume; a block split from the volume before joins its entry.
bool ReadVolumeEntries(const std::vector<std::uint8_t>& bytes, bool asItStands,
                       std::vector<PackedEntry>& entries) {
    // The signature is searched for anywhere rather than checked at offset 0, so data placed
    // before the archive is passed over.
    const auto signature =
        std::search(bytes.begin(), bytes.end(), rar3::kSignature.begin(), rar3::kSignature.end());
    if (signature == bytes.end()) return false;
    std::size_t at = static_cast<std::size_t>(signature - bytes.begin()) + rar3::kSignature.size();
    // Stops once fewer than kBaseSize bytes remain, so a volume without an end block still counts
    // as walked.
    while (at + rar3::kBaseSize <= bytes.size()) {
        const std::size_t headerSize = rar3::HeaderSizeOf(std::span(bytes).subspan(at));
        // In asItStands mode a malformed header ends the walk but keeps the entries gathered so
        // far; in strict mode the volume fails.
        if (headerSize < rar3::kBaseSize || at + headerSize > bytes.size()) return asItStands;
        const auto header = std::span(bytes).subspan(at, headerSize);
        const auto block =
            asItStands ? rar3::DecodeBlockAsItStands(header) : rar3::DecodeBlock(header);
        if (!block) return asItStands;
        // Headers that are encrypted cannot be walked, so the archive yields nothing in either
        // mode.
        if (block->type == rar3::kMain && (block->flags & rar3::kHeadersEncrypted)) return false;
        if (block->type == rar3::kEnd) break;
        const auto fields = block->type == rar3::kFile ? rar3::DecodeFileFields(*block)
                                                       : std::optional<rar3::FileFields>();
        std::uint64_t dataSize = rar3::DataSizeOf(*block);
        // A damaged file block may lack the long-block flag: its packed size still counts, as
        // libarchive's reader takes it.
        if (asItStands && fields) dataSize = fields->packSize;
        if (dataSize > bytes.size() - at - headerSize) {
            if (!asItStands) return false;
            dataSize = bytes.size() - at - headerSize;
        }
        const auto data = std::span(bytes).subspan(at + headerSize, dataSize);
        if (block->type == rar3::kFile) {
            if (!fields) return asItStands;
            // A split-before block that arrives while no entry exists yet starts a new entry.
            if (!(block->flags & rar3::kSplitBefore) || entries.empty()) {
                PackedEntry entry;
                entry.name.assign(fields->name.begin(),
                                  std::find(fields->name.begin(), fields->name.end(), 0));
                entry.unpackedSize = fields->unpackedSize;
                entry.version = fields->version;
                entry.method = fields->method;
                entry.solid = block->flags & rar3::kSolidEntry;
                entry.encrypted = block->flags & rar3::kEncrypted;
                entry.folder = (block->flags & rar3::kFolderMask) == rar3::kFolderMask;
                entries.push_back(entry);
            }
            // A split entry's last part carries the whole content's CRC.
            entries.back().crc = fields->crc;
            // Pieces are appended in walk order, so the packed stream is whole once the last
            // volume has been read.
            entries.back().packed.insert(entries.back().packed.end(), data.begin(), data.end());
        }
        // Advances past this block's data, cut or not, to the next header.
        at += headerSize + dataSize;
    }
    return true;
}

}  // namespace

std::vector<PackedEntry> ReadPackedEntries(const std::vector<fs::path>& volumes, bool asItStands) {
    std::vector<PackedEntry> entries;
    for (const fs::path& volume : volumes) {
        // One failing volume also discards the entries read from the volumes before it.
        if (!ReadVolumeEntries(ReadWholeFile(volume), asItStands, entries)) return {};
    }
    return entries;
}

bool UsesRar29Compression(const PackedEntry& entry) {
    // Folder entries are excluded even when their version and method match.
    return rar3::IsRar29Version(entry.version) && entry.method != rar3::kStoredMethod &&
           !entry.folder;
}

}  // namespace tarnwick::testing
