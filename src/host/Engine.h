#pragma once
// One interface over the libraries that decode archives for us, whatever the format. An engine
// reads its source entry by entry and hands out each entry's data; it never writes files.
// Writing, safety checks and messages belong to the format's job. Outcomes are format-neutral;
// each format words them in its own catalogue.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "unpack/EntrySource.h"

namespace tarnwick {

enum class EngineOutcome {
    Ok,
    EndOfArchive,
    CannotOpen,            // a volume could not be opened
    WrongFormat,           // the library does not see an archive of the format it reads
    ArchiveHeaderCorrupt,  // the main header cannot be read
    EntryHeaderCorrupt,    // an entry header cannot be read
    ChecksumFailed,        // an entry's data does not match its checksum
    DataCorrupt,           // the compressed data cannot be decoded
    UnexpectedEnd,         // the archive ends inside a block
    Unsupported,           // a method, version or feature the library cannot unpack
    PasswordNeeded,        // encrypted data and no password
    OutOfMemory,
    ReadFailed,            // reading a volume failed
    VolumeCutShort,        // a volume ends before the data its headers promise
    DataPastDeclaredSize,  // an entry holds more data than its header declares
    Stalled,               // the library made no progress within the time allowed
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

// The bytes of a source's volumes, read at any offset: from the files themselves in the job's
// process (FileSourceBytes.h), from the job over the wire in the engine host, which opens no file.
class SourceBytes {
public:
    virtual ~SourceBytes() = default;
    // The size of volume i; -1 when it cannot be opened.
    virtual std::int64_t VolumeSize(std::size_t i) = 0;
    // Reads up to buffer.size() bytes of volume i from offset: how many (fewer only at the
    // volume's end), or -1 when reading fails.
    virtual std::int64_t ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) = 0;
    // Reads exactly buffer.size() bytes of volume i from offset; false when fewer are there or
    // reading fails.
    bool ReadWhole(std::size_t i, std::int64_t offset, std::span<char> buffer) {
        return ReadAt(i, offset, buffer) == static_cast<std::int64_t>(buffer.size());
    }
};

// What an engine reads: an archive's volumes in order, and what the format's own code read of
// them beforehand, so that the engine host reads no header itself.
struct EngineSource {
    // The volumes' paths: named in the engines' answers only.
    std::vector<std::string> volumes;
    // The format's description of the volumes, as bytes that only that format's engine code
    // decodes (for RAR, its header reader's view of every volume).
    std::string formatHeaders;
    // The volumes' bytes; null for a stream engine, which reads `input` instead.
    std::shared_ptr<SourceBytes> bytes = nullptr;  // initialised, so a brace list may leave it out
    // The stream the job feeds, in the engine host; null elsewhere. Only a stream engine reads it.
    EngineInput* input = nullptr;
};

class Engine {
public:
    virtual ~Engine() = default;

    // Moves to the next entry. Ok fills entry; EndOfArchive ends the walk; anything else is a
    // failure (after which NextEntry may still be tried for the following entry).
    virtual EngineOutcome NextEntry(EngineEntry& entry) = 0;

    // Reads the current entry's next block into buffer. Ok with got == 0 is the entry's end.
    virtual EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) = 0;

    // The volume the engine is reading now.
    virtual std::string CurrentVolume() const = 0;
};

// Opens an engine over a source; null when it cannot be opened.
using EngineFactory = std::unique_ptr<Engine> (*)(const EngineSource&);

}  // namespace tarnwick
