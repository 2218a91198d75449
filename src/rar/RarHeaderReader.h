#pragma once
// Our own reader of RAR block headers. It never decompresses anything: it finds the signature
// (also inside a self-extracting module), reads the main header's flags and walks the entry
// headers of one volume. The driver uses it to pick an engine, to find a set's first volume, to
// follow the chain of volumes and to sum the unpacked sizes without touching the data.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/Engine.h"
#include "rar/format/RarSignature.h"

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
    // The file type and permission bits, when the entry was made on a Unix host (its attributes
    // are then a Unix mode); absent for every other host, whose attributes are MS-DOS bits.
    std::optional<std::uint32_t> unixMode;
    // RAR 5.0: an entry whose name is empty or longer than libarchive takes, edited out of the
    // stream (streamEdits) so that the entries after it can be read; no engine hands it out.
    bool leftOut = false;
};

// A change to a RAR 5.0 archive's bytes that keeps its meaning, for a library that stumbles on
// the original: [offset, offset + size) of the file reads as replacement (empty: as nothing).
// A block of an unknown type marked "skip if unknown" is dropped; a main header holding bytes
// beyond its fields and its extra area is written with its fields only (its one extra record,
// the quick-open locator, is optional). An edit lies wholly inside the file.
struct RarStreamEdit {
    std::int64_t offset = 0;  // from the file's start
    std::int64_t size = 0;
    std::string replacement;
};

struct RarArchiveInfo {
    bool opened = false;  // false: the file could not be opened at all
    int openError = 0;    // why not (errno)
    RarFormat format = RarFormat::None;
    std::int64_t signatureOffset = 0;  // > 0 inside a self-extracting module
    bool volume = false;
    bool firstVolume = false;
    bool newNaming = false;  // name.part1.rar rather than name.rar, name.r00
    bool encryptedHeaders = false;
    bool solid = false;
    bool hasNextVolume = false;
    bool headerDamaged = false;  // the walk met a header it could not read
    std::vector<RarEntryHeader> entries;
    std::vector<RarStreamEdit> streamEdits;  // in file order

    bool IsRar() const { return format != RarFormat::None; }
    bool IsLaterVolume() const { return volume && !firstVolume; }
    unsigned FirstEntryVersion() const { return entries.empty() ? 0 : entries.front().version; }
};

// Reads the headers of one file. A set cancel flag ends the walk early, before the next header.
RarArchiveInfo ReadRarArchive(const std::string& path, const std::atomic<bool>* cancel = nullptr);
// The same of a volume of a source's bytes (a joined set, RarVolumeJoin.h).
RarArchiveInfo ReadRarArchive(SourceBytes& bytes, std::size_t volume,
                              const std::atomic<bool>* cancel = nullptr);

// Called with the path at every ReadRarArchive, on the reading thread: a seam for tests that
// count how often a run reads a volume's headers. Null (the default) calls nothing.
using HeaderReadObserver = void (*)(const std::string& path);
void SetHeaderReadObserver(HeaderReadObserver observer);

}  // namespace tarnwick
