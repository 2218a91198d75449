#pragma once
// An entry's header as our code reads it (RarEntryHeader), made in one place for each format from
// a file block's decoded fields, and the entry an engine hands out, made from that header. The
// header reader and the stored walks both go through here.

#include <cstdint>
#include <optional>
#include <vector>

#include "rar/RarHeaderReader.h"
#include "rar/format/Rar3Format.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick {

// Sizes above this are taken for damage: sums and offsets built from them must not overflow.
inline constexpr std::uint64_t kLargestEntrySize = INT64_MAX / 4;

// RAR 1.5-4.x. The name is the stored one as RAR writes it; legacy code pages are judged later,
// over all the names (RarLegacyNames.h).
RarEntryHeader EntryHeaderOf(const rar3::Block& block, const rar3::FileFields& fields);
// RAR 5.0, with the block's extra records as decoded (none when they do not decode).
RarEntryHeader EntryHeaderOf(const rar5::Block& block, const rar5::FileFields& fields,
                             const std::vector<rar5::ExtraRecord>& records);

// What a RAR 5.0 redirection record stands for; nullopt for a kind this program does not know.
std::optional<EntryKind> KindOfRedirection(std::uint64_t kind);

// The entry as an engine hands it out: a link carries its target, never data.
EngineEntry EngineEntryOf(const RarEntryHeader& header);

}  // namespace tarnwick
