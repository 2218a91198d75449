/*
 * Finds the first RAR signature within a file's first MiB and, for one found past offset 0,
 * confirms it by reading the header that follows and checking its checksum. FindRarSignature reads
 * the search window once and tries RAR 5.0, then RAR 1.5-4.x, then RAR 1.4 at each offset. The
 * validators seek and read the file again, so the file position ends wherever the last read left
 * it.
 */
#include "rar/format/RarSignature.h"

#include <algorithm>
#include <span>
#include <vector>

#include "rar/format/ByteCodec.h"

namespace tarnwick {
namespace {

// A failed seek or a short read gives false, so a header cut off by the end of the file fails its
// validator.
bool ReadAt(std::FILE* file, std::int64_t offset, void* buffer, std::size_t size) {
    return fseeko(file, offset, SEEK_SET) == 0 && std::fread(buffer, 1, size, file) == size;
}

// A RAR 1.5-4.x main header right after the marker, with a matching checksum, tells a real
// archive apart from a signature that merely appears inside a self-extracting module.
bool ValidMainHeader15(std::FILE* file, std::int64_t offset) {
    unsigned char head[7];
    if (!ReadAt(file, offset, head, sizeof head) || head[2] != rar3::kMain) return false;
    // The size counts the whole header, the 7 fixed bytes included, so anything under 7 cannot
    // hold them.
    const unsigned size = Le16(head + 5);
    if (size < 7) return false;
    std::vector<unsigned char> block(size);
    if (!ReadAt(file, offset, block.data(), size)) return false;
    return BlockCrc15(block.data(), size) == Le16(head);
}

bool ValidHeader50(std::FILE* file, std::int64_t offset) {
    unsigned char head[7] = {};
    if (!ReadAt(file, offset, head, sizeof head)) return false;
    // The size vint follows the 4-byte CRC; only the three bytes after it go to the reader, so a
    // vint longer than that does not read.
    ByteReader reader(std::span<const std::uint8_t>(head + 4, 3));
    const std::uint64_t size = reader.Vint();
    if (!reader.ok() || size == 0 || size > 1024 * 1024) return false;
    // The CRC covers the size vint and the size bytes after it: with a one-byte vint holding 13,
    // 14 bytes are read from offset + 4.
    std::vector<unsigned char> block(reader.position() + size);
    if (!ReadAt(file, offset + 4, block.data(), block.size())) return false;
    return Crc32(block.data(), block.size()) == Le32(head);
}

}  // namespace

std::size_t RarSignature::Size() const {
    switch (format) {
        case RarFormat::Rar14:
            return kSignature14.size();
        case RarFormat::Rar15:
            return kSignature15.size();
        case RarFormat::Rar50:
            return kSignature50.size();
        case RarFormat::None:
            break;
    }
    return 0;
}

RarSignature FindRarSignature(std::FILE* file) {
    // The window is 8 bytes longer than the search limit, so a signature starting just before the
    // limit can still be compared in full.
    std::vector<std::uint8_t> window(kSfxSearchLimit + kSignature50.size());
    fseeko(file, 0, SEEK_SET);
    // A file shorter than the window shrinks it to the bytes actually read.
    window.resize(std::fread(window.data(), 1, window.size(), file));
    for (std::size_t at = 0; at < window.size() && at < std::size_t(kSfxSearchLimit); ++at) {
        const std::span<const std::uint8_t> rest = std::span(window).subspan(at);
        const auto startsWith = [rest](std::span<const std::uint8_t> signature) {
            return rest.size() >= signature.size() &&
                   std::equal(signature.begin(), signature.end(), rest.begin());
        };
        const auto offset = static_cast<std::int64_t>(at);
        // At offset 0 the signature alone is taken; further on a matching header checksum is
        // needed.
        if (startsWith(kSignature50) &&
            (at == 0 || ValidHeader50(file, offset + kSignature50.size()))) {
            return {RarFormat::Rar50, offset};
        }
        if (startsWith(kSignature15) &&
            (at == 0 || ValidMainHeader15(file, offset + kSignature15.size()))) {
            return {RarFormat::Rar15, offset};
        }
        if (at == 0 && startsWith(kSignature14)) return {RarFormat::Rar14, offset};
    }
    return {};
}

}  // namespace tarnwick
