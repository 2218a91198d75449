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
#include "rar/RarEntryHeaders.h"
#include "rar/format/RarSignature.h"

namespace tarnwick {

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
