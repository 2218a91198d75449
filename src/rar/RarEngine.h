#pragma once
// One interface over the decompression libraries. An engine reads a volume set entry by entry
// and hands out each entry's data; it never writes files. Writing, safety checks, messages and
// the hooks are the driver's. Outcomes are engine-neutral; EngineOutcomeMessages maps each one
// to the catalogue message that stands for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rar/RarHeaderReader.h"
#include "unpack/EntrySource.h"

namespace tarnwick {

enum class EngineOutcome {
    Ok,
    EndOfArchive,
    CannotOpen,            // a volume could not be opened
    NotRar,                // the library does not see a RAR archive
    ArchiveHeaderCorrupt,  // the main header cannot be read
    EntryHeaderCorrupt,    // an entry header cannot be read
    ChecksumFailed,        // an entry's data does not match its checksum
    DataCorrupt,           // the compressed data cannot be decoded
    UnexpectedEnd,         // the archive ends inside a block
    Unsupported,           // a method, version or feature the library cannot unpack
    PasswordNeeded,        // encrypted data and no password
    OutOfMemory,
    ReadFailed,      // reading a volume failed
    VolumeCutShort,  // a volume ends before the data its headers promise
    Stalled,         // the library made no progress within the time allowed
    EngineLost,  // the engine's process ended without an answer: a crash, its memory limit, a kill
};

// A modification time as stored: seconds and nanoseconds since the Unix epoch, UTC.
struct EntryTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
};

struct EngineEntry {
    std::string name;  // UTF-8, '/' separated, as stored: not yet checked for safety
    EntryKind kind = EntryKind::File;
    // For links and file copies, the entry's stored target; empty when the target is the
    // entry's data.
    std::string linkTarget;
    std::int64_t size = 0;
    bool encrypted = false;
    std::optional<EntryTime> modified;  // absent when the archive stores none
};

// The bytes the job streams to an engine that decodes a stream rather than reading volumes (the
// engine host's end of the Input frames, EngineWire.h).
class EngineInput {
public:
    virtual ~EngineInput() = default;
    // The next bytes of the current stream, valid until the next call; empty at its end.
    virtual std::string_view Next() = 0;
    // A new stream begins: the bytes asked for from now on are the new stream's.
    virtual void Restart() = 0;
};

// The volumes an engine reads, in order, and where the archive starts in the first one.
struct VolumeSet {
    std::vector<std::string> volumes;
    std::int64_t signatureOffset = 0;
    // Our header reader's view of each volume, in the same order, when the driver has read it: a
    // run reads every volume's headers once and hands them on. Empty: whoever needs them reads.
    std::vector<RarArchiveInfo> headers;
    // Read-only descriptors of the volumes, in the same order, when whoever made the set opened
    // them (the engine host, which opens no path itself). Empty: the volumes are opened by path.
    std::vector<int> descriptors = {};  // initialised, so that a brace list may leave it out
    // The stream the job feeds, in the engine host; null elsewhere. Only a stream engine reads it.
    EngineInput* input = nullptr;

    // The headers of volume i: the ones handed on, else read now.
    RarArchiveInfo HeadersOf(std::size_t i) const {
        return i < headers.size() ? headers[i] : ReadRarArchive(volumes[i]);
    }

    // A new read-only descriptor of volume i, which the caller closes: a copy of the one handed
    // on, else the file opened by its path now. -1 (errno set) when it cannot be had.
    int OpenVolume(std::size_t i) const;
};

class RarEngine {
public:
    virtual ~RarEngine() = default;

    // Moves to the next entry. Ok fills entry; EndOfArchive ends the walk; anything else is a
    // failure (after which NextEntry may still be tried for the following entry).
    virtual EngineOutcome NextEntry(EngineEntry& entry) = 0;

    // Reads the current entry's next block into buffer. Ok with got == 0 is the entry's end.
    virtual EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) = 0;

    // The volume the engine is reading now.
    virtual std::string CurrentVolume() const = 0;
};

using RarEngineFactory = std::unique_ptr<RarEngine> (*)(const VolumeSet&);

// What an engine can read. The driver chooses an engine by these and prepares the input it needs
// (a joined set for an engine that reads single archives only); it never asks which library it is.
struct RarEngineTraits {
    bool rar15 = false;             // reads RAR 1.5-4.x archives
    bool rar15Solid = false;        // ... solid ones included
    bool rar50 = false;             // reads RAR 5.0 archives, solid ones included
    bool volumeSets = false;        // follows a volume set itself; without it a set is joined first
    bool mapsWholeArchive = false;  // maps the archive into memory: its size counts as memory
};

// An engine as the driver knows it: the name it is opened by in the engine host
// (EngineRegistry.h) and what it can read.
struct RarEngineKind {
    std::string_view name;
    RarEngineTraits traits;
};

}  // namespace tarnwick
