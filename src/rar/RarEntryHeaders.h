#pragma once
// An entry's header as our code reads it (RarEntryHeader), made in one place for each format from
// a file block's decoded fields, and the entry an engine hands out, made from that header. The
// header reader (RarHeaderReader.h) and the stored walks both go through here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/Engine.h"
#include "rar/format/Rar3Format.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick {

struct RarEntryHeader {
    std::int64_t headerOffset = 0;  // from the signature, as the engines count
    // UTF-8, '/' separated: from the Unicode form, or decoded from the creator's code page
    // (RarLegacyNames.h)
    std::string name;
    // RAR 1.5-4.x: the name's byte form exactly as stored, in the creator's code page and with
    // its separators (backslashes from RAR on Windows), for a decoder of legacy code pages.
    // RAR 5.0: the stored UTF-8 name.
    std::string storedName;
    bool nameHasUnicodeForm = false;  // name comes from a Unicode form (always for RAR 5.0)
    std::int64_t unpackedSize = 0;
    unsigned version = 0;  // compression version: 15 to 36, or 50 + 20 x the RAR 5.0 format version
    std::int64_t dictionarySize = 0;  // the window the compressor declares; 0 for a folder
    EntryKind kind = EntryKind::File;
    // RAR 5.0 links, hard links and file copies: the target as stored (a file copy's is the
    // stored name of an earlier entry whose bytes it repeats). A RAR 1.5-4.x link's target is
    // its data.
    std::string linkTarget;
    std::optional<EntryTime> modified;  // RAR 5.0: absent when the archive stores none
    bool encrypted = false;
    bool continuedFromPrevious = false;
    bool continuesInNext = false;
    std::uint32_t dosTime = 0;  // RAR 1.5-4.x: the modification time, MS-DOS local time; 0: none
    // RAR 1.5-4.x, what our own decoder needs: the packed data's place and size (from the
    // signature, in this volume), the method (0x30 stored to 0x35), the unpacked file's CRC32
    // (a split entry's last part holds the whole file's), and whether the entry goes on from the
    // one before it in a solid archive.
    std::int64_t dataOffset = 0;
    std::int64_t packedSize = 0;
    std::uint8_t method = 0;
    std::uint32_t crc32 = 0;
    bool solid = false;
    // The file type and permission bits, when the entry was made on a Unix host (its attributes
    // are then a Unix mode); absent for every other host, whose attributes are MS-DOS bits.
    std::optional<std::uint32_t> unixMode;
    // RAR 5.0: an entry whose name is empty or longer than libarchive takes, edited out of the
    // stream (streamEdits) so that the entries after it can be read; no engine hands it out.
    bool leftOut = false;
};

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

// The bytes of data the entry hands out: none for a RAR 5.0 link, whose target is in its header.
std::int64_t DataSizeOf(const RarEntryHeader& header);
// The entry as an engine hands it out: a link carries its target, never data.
EngineEntry EngineEntryOf(const RarEntryHeader& header);

}  // namespace tarnwick
