/*
 * Turns a single-entry RAR 5.0 archive into a two-volume set by rewriting its blocks. It walks the
 * blocks after the signature up to the first file block and copies that block's data. It then
 * builds each volume from the signature, a main block marked as a volume, a copy of the file
 * header flagged as split with its data size set to the slice, that slice, and an end block.
 * Blocks after the first file block are not carried over.
 */
#include "RarSetSplitter.h"

#include <fstream>
#include <optional>

#include "TestFolders.h"
#include "rar/format/ByteCodec.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick::testing {

namespace fs = std::filesystem;

std::vector<fs::path> SplitIntoTwoVolumes(const fs::path& archive, std::size_t tail,
                                          const fs::path& folder) {
    using namespace rar5;
    const std::string bytes = ReadAll(archive.string());
    const Bytes all(bytes.begin(), bytes.end());
    std::size_t at = kSignature.size();
    std::optional<Block> file;
    Bytes data;
    // The walk ends at the first file block, or at a block DecodeBlock rejects; an unknown header
    // length gives it an empty span.
    while (at < all.size() && !file) {
        const auto length = HeaderLengthFrom(std::span(all).subspan(at));
        const auto block = DecodeBlock(std::span(all).subspan(at, length.value_or(0)));
        if (!block) break;
        at += *length;
        if (block->type == kFile) {
            file = block;
            // The entry's data starts right after its header, which at has just passed.
            data.assign(all.begin() + at, all.begin() + at + block->dataSize);
        }
        at += block->dataSize;
    }
    // With no file block, or no more data than tail, the first volume would hold nothing, so no
    // set is made.
    if (!file || data.size() <= tail) return {};
    const auto fields = DecodeFileFields(file->body);
    const auto volume = [&](bool first, std::span<const std::uint8_t> part) {
        Bytes out(kSignature.begin(), kSignature.end());
        Block main{kMain, 0, {}, {}, 0};
        // The second volume's main block also sets kVolumeNumber and stores the number 1 after the
        // flags.
        PutVint(main.body, first ? kVolume : kVolume | kVolumeNumber);
        if (!first) PutVint(main.body, 1);
        PutBytes(out, EncodeBlock(main));
        Block header = *file;
        FileFields partFields = *fields;
        if (first) partFields.fileFlags &= ~kHasCrc;  // the last part holds the file's CRC
        header.body = EncodeFileFields(partFields);
        // The first volume's header is marked split after and the second's split before, each with
        // dataSize set to its own slice.
        header.flags |= first ? kSplitAfter : kSplitBefore;
        header.dataSize = part.size();
        PutBytes(out, EncodeBlock(header));
        PutBytes(out, part);
        Block end{kEnd, 0, {}, {}, 0};
        // Only the first volume's end block says more volumes follow.
        PutVint(end.body, first ? kMoreVolumes : 0);
        PutBytes(out, EncodeBlock(end));
        return std::string(out.begin(), out.end());
    };
    const std::vector<fs::path> paths = {folder / "short.part1.rar", folder / "short.part2.rar"};
    std::ofstream(paths[0], std::ios::binary)
        << volume(true, std::span(data).first(data.size() - tail));
    std::ofstream(paths[1], std::ios::binary) << volume(false, std::span(data).last(tail));
    return paths;
}

}  // namespace tarnwick::testing
