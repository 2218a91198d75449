#pragma once
// The RAR side of the engines (host/Engine.h): the volume set as the driver collects it, what each
// engine can read, and the set handed to an engine with its headers encoded for the host.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Engine.h"
#include "rar/RarHeaderReader.h"

namespace tarnwick {

// The volumes of a RAR archive, in order, and where the archive starts in the first one.
struct VolumeSet {
    std::vector<std::string> volumes;
    std::int64_t signatureOffset = 0;
    // Our header reader's view of each volume, in the same order, when the driver has read it: a
    // run reads every volume's headers once and hands them on. Empty: whoever needs them reads.
    std::vector<RarArchiveInfo> headers;

    // The headers of volume i: the ones handed on, else read now.
    RarArchiveInfo HeadersOf(std::size_t i) const {
        return i < headers.size() ? headers[i] : ReadRarArchive(volumes[i]);
    }

    // A new read-only descriptor of volume i, opened by its path; the caller closes it. -1
    // (errno set) when it cannot be had.
    int OpenVolume(std::size_t i) const;
};

// The set as an engine reads it: `bytes` (the volumes' files when null), and every volume's
// headers (read now where not yet) encoded into the source's format headers.
EngineSource EngineSourceOf(const VolumeSet& set, std::shared_ptr<SourceBytes> bytes = nullptr);

// The set an engine's source describes, its headers decoded; nothing when they do not decode
// exactly (a broken request). The source's bytes stay the source's.
std::optional<VolumeSet> VolumeSetOf(const EngineSource& source);

// What an engine can read. The driver chooses an engine by these and prepares the input it needs
// (a joined set for an engine that reads single archives only); it never asks which library it is.
struct RarEngineTraits {
    bool rar15 = false;       // reads RAR 1.5-4.x archives
    bool rar15Solid = false;  // ... solid ones included
    // ... and entries compressed with the methods before RAR 2.9's (versions 15 to 26)
    bool rar15OlderMethods = false;
    bool rar50 = false;       // reads RAR 5.0 archives, solid ones included
    bool volumeSets = false;  // follows a RAR 1.5-4.x set itself; without it the set is joined
    bool holdsWholeArchive = false;  // reads the archive into memory: its size counts as memory
    // may decode a small file's data before the job asks for it: an entry the job then passes
    // over costs the engine nothing but the time (libarchive can fail the rest of an archive on
    // a read the job would not have made)
    bool dataWithEntry = false;
};

// An engine as the driver knows it: the name it is opened by in the engine host
// (host/EngineRegistry.h) and what it can read.
struct RarEngineKind {
    std::string_view name;
    RarEngineTraits traits;
};

}  // namespace tarnwick
