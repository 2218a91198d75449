#pragma once
// One unpack run: every entry a source hands out (EntrySource.h) is written below one
// destination through the one disk writer (output/DiskWriter.h). What happens to a person's files
// is decided here, once for every format:
// - names go through the path policy; folders are made, empty ones too, and get their times
//   after their contents;
// - a file gets the permission bits its archive stored (never set-id or sticky), else the
//   umask's default;
// - symbolic links, hard links and file copies go through the writer's rules, and a link's
//   target read from its entry's bytes is capped;
// - whatever is already at an entry's name is moved out of the way (OlderFiles.h) before the
//   new one takes it, never replaced by a rename; a file with the same bytes is then removed;
// - free space is counted once, before anything lands: the output, with what a source found
//   while it started; no entry writes more than its declared size;
// - one entry the output cannot take costs that entry; only a disk that fails as a whole (or
//   no room) ends the run;
// - a cancel removes the file being written and every folder the run made that is left empty,
//   as does a stop for a password; files finished before it stay.
// The run asks nothing and shows nothing: it tells its worker what happened (UnpackEvents) and
// gives back a result; the worker chooses the texts.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "output/FreeSpace.h"
#include "output/OutputFailure.h"
#include "output/Trash.h"
#include "unpack/EntrySource.h"

namespace tarnwick {

struct OutputSettings {
    FreeSpaceProbe freeSpace = nullptr;  // null asks statvfs
    TrashSettings trash = {};
    // How many threads write an archive's files: 1, the thread that reads the entries; or N
    // beside it, each writing whole files while it reads the next entry. 0: 2 on a machine with
    // two cores or more.
    int workers = 0;
};

// What the run tells its worker while it works, on the run's thread.
class UnpackEvents {
public:
    virtual ~UnpackEvents() = default;
    // `bytes` more of the entries' content handled (also a file copy's bytes); false stops the
    // run as a cancel does.
    virtual bool Progress(std::int64_t bytes) = 0;
    // An entry other than a folder is in place at `path` (as shown to the person).
    virtual void Written(const std::string& path) = 0;
    // The output refused what `entry` asked for (an empty entry: the job as a whole, as for
    // NoSpace), or the entry's bytes ran past its declared size (Oversized). `fatal`: the run
    // ends here (no room, a disk failing as a whole); else the entry is passed over and the run
    // goes on.
    virtual void Refused(const OutputFailure& failure, const SourceEntry& entry, bool fatal) = 0;
};

struct UnpackRequest {
    std::string destination;  // empty: the current folder
    const std::string& password;
    const std::atomic<bool>& cancel;
    UnpackEvents& events;
    OutputSettings settings;
    std::int64_t outputBytes = 0;  // what the entries will write: counted against the free space
};

struct UnpackResult {
    // Ok: the source handed out every entry; Fatal: the source or the output ended the run early.
    Outcome outcome = Outcome::Ok;
    bool cancelled = false;
    int entriesWritten = 0;  // files, links and copies put in place
    // Older files moved out of the way of new ones, in the order it happened.
    std::vector<SetAsideFile> setAside;
};

// Runs `source` to its end, a Fatal outcome or a cancel. Raises nothing of its own; anything a
// source or the events raise passes through after the run's clean-up.
UnpackResult Unpack(EntrySource& source, const UnpackRequest& request);

}  // namespace tarnwick
