#pragma once
// Where a RAR archive starts in a file, and in which format: at the start, or inside a
// self-extracting module within its first MiB.

#include <array>
#include <cstdint>
#include <cstdio>

#include "rar/format/Rar3Format.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick {

enum class RarFormat {
    None,   // no RAR signature within the first MiB
    Rar14,  // "RE~^"
    Rar15,  // RAR 1.5 to 4.x
    Rar50,
};

inline constexpr std::array<std::uint8_t, 4> kSignature14 = {0x52, 0x45, 0x7E, 0x5E};  // "RE~^"
inline constexpr const auto& kSignature15 = rar3::kSignature;
inline constexpr const auto& kSignature50 = rar5::kSignature;
// A self-extracting module is searched for a signature within this many bytes.
inline constexpr std::int64_t kSfxSearchLimit = 1024 * 1024;

struct RarSignature {
    RarFormat format = RarFormat::None;
    std::int64_t offset = 0;   // of the signature's first byte; > 0 inside a self-extractor
    std::size_t Size() const;  // of the signature itself: the archive's first block follows
};

// The first signature in the file whose archive is real: at offset 0 any signature counts;
// further on only one followed by a main header (RAR 1.5-4.x) or a block header (RAR 5.0) with a
// matching checksum, so the bytes of a self-extracting module's code do not pass for an archive.
// RAR 1.4 is recognised at offset 0 only. Moves the file's position.
RarSignature FindRarSignature(std::FILE* file);

}  // namespace tarnwick
