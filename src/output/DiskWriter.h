#pragma once
// The one place where unpacked entries reach the disk, whatever the engine. It writes below one
// destination and nowhere else:
// - stored names go through one path policy (PathPolicy.h);
// - folders are entered without following any symbolic link (FolderCache.h);
// - a file is written unnamed and takes its name only when complete (PendingFile.h); a file,
//   link or copy takes its name by a call that fails when the name is taken (TakeName.h), and
//   whatever holds it is first moved out of the way by the writer's owner (MakeWay): nothing is
//   replaced by a rename;
// - a symbolic link is made only when its target stays inside the destination; a hard link or
//   a file copy only of a regular file this job wrote;
// - a folder's time is set once nothing more is written into it (Finish).
// Every failure is raised as OutputError (OutputFailure.h).
//
// Threads: one DiskWriter may serve several threads at once as long as they write different
// entries; its folder cache, its record of written files (WrittenFiles.h) and its folder times
// are locked. A PendingFile belongs to the thread that began it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/EntryAttributes.h"
#include "output/FolderCache.h"
#include "output/PathPolicy.h"
#include "output/PendingFile.h"
#include "output/WrittenFiles.h"

namespace tarnwick {

// Where one entry goes.
struct OutputPath {
    std::vector<std::string> components;  // folders below the destination, then the name
    std::string relative;                 // the components joined by '/'
    std::string fullPath;                 // below the destination, as shown to the user
};

class DiskWriter {
public:
    // An empty destination is the current folder. Raises OutputError when it cannot be opened.
    // `makeWay` runs when a file, link or copy cannot take its name because something other
    // than a folder holds it, on the thread that writes it; without one, such a name is refused.
    explicit DiskWriter(std::string destination, MakeWay makeWay = {});

    const std::string& Destination() const { return m_folders.Destination(); }
    // The destination, open: for questions about its file system.
    FolderHandle DestinationFolder() { return m_folders.Open({}, false); }

    // Where a stored name is written. Raises UnsafeName when the name climbs above the
    // destination, EmptyName when it names nothing.
    OutputPath Resolve(std::string_view storedName, const PathPolicy& policy) const;

    // A file to fill; its folders are made now.
    std::unique_ptr<PendingFile> BeginFile(const OutputPath& path,
                                           const EntryAttributes& attributes);
    // A folder, with its time set by Finish. An existing folder is kept.
    void MakeFolder(const OutputPath& path, std::optional<timespec> modified);
    // Raises LinkOutside, naming the target, when it would lead out of the destination.
    void MakeSymlink(const OutputPath& path, std::string_view target,
                     std::optional<timespec> modified);
    // `targetName` is the stored name of the file linked to. Raises LinkSource unless this job
    // wrote it as a regular file.
    void MakeHardlink(const OutputPath& path, std::string_view targetName,
                      const PathPolicy& policy);
    // The bytes of a file this job wrote (stored name `sourceName`) as a new file; returns how
    // many. Raises LinkSource unless this job wrote it as a regular file.
    std::int64_t CopyFile(const OutputPath& path, std::string_view sourceName,
                          const PathPolicy& policy, const EntryAttributes& attributes);

    // Sets the times of the folders made, now that nothing more is written into them. Call once
    // after the last entry, also after a failure or a cancel.
    void Finish();
    // After a cancel: removes every folder this writer made that is left empty.
    void RemoveEmptyFoldersMade() { m_folders.RemoveEmptyFoldersMade(); }

private:
    struct FolderTime {
        std::vector<std::string> components;
        timespec modified;
    };

    FolderHandle ParentOf(const OutputPath& path);
    struct WrittenFile {
        FolderHandle folder;
        std::string name;
    };

    // The regular file this job wrote under `sourceName`, or LinkSource raised for `path`.
    WrittenFile FindWrittenFile(const OutputPath& path, std::string_view sourceName,
                                const PathPolicy& policy);
    // The writer's MakeWay: a folder in the way is refused, anything else is the owner's hook's
    // to move.
    void MakeWayFor(int folder, const std::string& name, const std::string& fullPath, int newFile);

    FolderCache m_folders;
    MakeWay m_makeWay;
    WrittenFiles m_written;
    std::mutex m_mutex;  // guards the folder times
    std::vector<FolderTime> m_folderTimes;
};

}  // namespace tarnwick
