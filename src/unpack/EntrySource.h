#pragma once
// What an archive format hands the unpack run: its entries one after the other, each entry's
// bytes, and how each step went, on one short scale. A source reads; it never writes a file
// below the destination. One source per format (the ZIP reader, the RAR engines); a new format
// is one more source.

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "output/PathPolicy.h"

namespace tarnwick {

// How a step of a run went. The source keeps the particulars (which check failed, on which
// volume) for its own worker's texts.
enum class Outcome {
    Ok,      // done as asked
    End,     // Next: there are no more entries
    Failed,  // this entry cannot be unpacked; the run passes over it and goes on
    Fatal,   // nothing more can be read; the run ends here
};

// FileCopy: an entry that repeats the bytes of an earlier one, named by its link target, and
// carries none of its own (RAR 5.0 stores an identical file once).
enum class EntryKind { File, Folder, Symlink, Hardlink, FileCopy };

struct SourceEntry {
    std::string name;   // UTF-8, as stored: the run applies the path policy
    PathPolicy policy;  // how this entry's name separates its folders
    EntryKind kind = EntryKind::File;
    // Links and file copies: the stored target; empty when the target is the entry's bytes.
    std::string linkTarget;
    std::int64_t size = 0;
    std::optional<timespec> modified;  // absent: the file keeps the time it is written
    // The permission bits the archive stored (a Unix host's mode, or read-only from another
    // host's attributes); absent: the umask's default.
    std::optional<mode_t> permissions;
    bool encrypted = false;
};

// What the run lends a source while it starts.
class SourceStart {
public:
    virtual ~SourceStart() = default;
    // Empty when none was given.
    virtual const std::string& Password() const = 0;
    // Output the request did not know of, which the source found while it started (sizes that
    // encrypted headers hid): counted against the free space with the rest.
    virtual void CountOutput(std::int64_t bytes) = 0;
};

// One thread at a time: the run reads a source on one thread, in order.
class EntrySource {
public:
    virtual ~EntrySource() = default;
    // Before the first entry. Fatal ends the run before anything is written.
    virtual Outcome Start(SourceStart& start) = 0;
    // Moves to the next entry and describes it: Ok, End, Failed (the entry is passed over; Next
    // may be called again) or Fatal.
    virtual Outcome Next(SourceEntry& entry) = 0;
    // The current entry's next bytes into buffer; Ok with got == 0 at its end, once its checks
    // have passed. Failed: this entry is lost, the next may be read.
    virtual Outcome Read(std::span<char> buffer, std::size_t& got) = 0;
    // True once the source has stopped the run (Fatal, or by raising) because its entries need
    // a password that was not given or was wrong: the job asks for one and, given it, runs
    // again from the start, so the run leaves no folder of its own empty, as after a cancel.
    virtual bool StoppedForPassword() const { return false; }
};

}  // namespace tarnwick
