/*
 * Turns resolved output paths into folders, files, symbolic links, hard links and copies below one
 * destination, always entering folders through the folder cache. Resolve comes first and yields
 * the components that every other call uses. Files go out through PendingFile, and links take
 * their names through TakeName. When a name is already held, MakeWayFor refuses a folder and hands
 * anything else to the owner's hook. Hard links and copies start only from regular files recorded
 * in the shared WrittenFiles. Folder times are queued under the mutex and applied by Finish.
 */
#include "output/DiskWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "output/OutputFailure.h"
#include "output/TakeName.h"
#include "text/UiText.h"

namespace tarnwick {
namespace {

// Needs at least one component, which ComponentsBelowDestination guarantees: for {"a","b.txt"}
// this yields {"a"}.
std::vector<std::string> FoldersOf(const OutputPath& path) {
    return {path.components.begin(), path.components.end() - 1};
}

}  // namespace

// An empty destination becomes "." so the cache opens the current folder; the FolderCache
// constructor raises OutputError when that open fails.
DiskWriter::DiskWriter(std::string destination, MakeWay makeWay)
    : m_folders(destination.empty() ? std::string(".") : std::move(destination)),
      m_makeWay(std::move(makeWay)) {}

OutputPath DiskWriter::Resolve(std::string_view storedName, const PathPolicy& policy) const {
    auto components = ComponentsBelowDestination(storedName, policy);
    if (!components) {
        // The shown path joins the raw stored name, not components, so the user sees what the
        // archive held.
        const std::string shown = JoinPath(Destination(), {std::string(storedName)});
        // A second walk tells the two refusals apart: "../x" raises UnsafeName, while "", ".",
        // "a/.." or a name holding a NUL byte that does not climb raise EmptyName.
        if (ClimbsAboveDestination(storedName, policy)) {
            RaiseOutputError(OutputStep::UnsafeName, shown, 0,
                             UiText("Output", "the name leads outside the destination"));
        }
        RaiseOutputError(OutputStep::EmptyName, shown, 0,
                         UiText("Output", "the name names no file or folder"));
    }
    OutputPath path;
    // JoinPath with an empty destination puts '/' before every component, so dropping the first
    // character gives the relative form: {"a","b"} joins to "/a/b" and becomes "a/b".
    path.relative = JoinPath("", *components).substr(1);
    path.fullPath = JoinPath(Destination(), *components);
    path.components = std::move(*components);
    return path;
}

FolderHandle DiskWriter::ParentOf(const OutputPath& path) {
    return m_folders.Open(FoldersOf(path));
}

std::unique_ptr<PendingFile> DiskWriter::BeginFile(const OutputPath& path,
                                                   const EntryAttributes& attributes) {
    // The callback captures this, so the writer must outlive the PendingFile; it ignores the
    // record passed in because MakeWayFor hands m_written to the hook itself.
    return std::make_unique<PendingFile>(
        ParentOf(path), path.components.back(), path.fullPath, attributes, m_written,
        [this](int folder, const std::string& name, const std::string& fullPath, int newFile,
               const WrittenFiles&) { MakeWayFor(folder, name, fullPath, newFile); });
}

void DiskWriter::MakeFolder(const OutputPath& path, std::optional<timespec> modified) {
    // Opening with create makes every missing folder on the way and keeps one that already exists.
    m_folders.Open(path.components);
    // Without a time nothing is queued; the time waits for Finish because entries written into the
    // folder later would change it again.
    if (!modified) return;
    const std::lock_guard lock(m_mutex);
    m_folderTimes.push_back({path.components, *modified});
}

void DiskWriter::MakeSymlink(const OutputPath& path, std::string_view target,
                             std::optional<timespec> modified) {
    // Checked before ParentOf, so a refused link makes no folders.
    if (!LinkStaysInside(path.components, target)) {
        RaiseOutputError(
            OutputStep::LinkOutside, path.fullPath, 0,
            FillPlaceholders(UiText("Output", "the link leads outside the destination, to %1"),
                             {std::string(target)}));
    }
    const FolderHandle folder = ParentOf(path);
    const std::string& name = path.components.back();
    // A std::string copy because symlinkat needs a NUL-terminated string.
    const std::string linkTarget(target);
    // The first lambda takes the name and fails when it is held; the second makes way, passing -1
    // because a link brings no bytes to compare with what stands there.
    TakeName([&] { return ::symlinkat(linkTarget.c_str(), folder->Get(), name.c_str()) == 0; },
             [&] { MakeWayFor(folder->Get(), name, path.fullPath, -1); }, path.fullPath);
    if (modified) {
        // UTIME_OMIT leaves the access time alone; AT_SYMLINK_NOFOLLOW times the link itself
        // rather than its target.
        const timespec times[2] = {{0, UTIME_OMIT}, *modified};
        ::utimensat(folder->Get(), name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

DiskWriter::WrittenFile DiskWriter::FindWrittenFile(const OutputPath& path,
                                                    std::string_view sourceName,
                                                    const PathPolicy& policy) {
    // Every refusal, whatever its cause, raises LinkSource on the entry being made and names the
    // source's stored name.
    const auto refuse = [&] {
        RaiseOutputError(
            OutputStep::LinkSource, path.fullPath, 0,
            FillPlaceholders(UiText("Output", "the file it repeats was not unpacked: %1"),
                             {std::string(sourceName)}));
    };
    const auto components = ComponentsBelowDestination(sourceName, policy);
    if (!components) refuse();
    // FoldersOf reads only the components, so the other two fields stay empty.
    const OutputPath source{*components, {}, {}};
    WrittenFile found;
    try {
        // Without create, a missing source folder raises OutputError instead of being made, and
        // that becomes LinkSource.
        found = {m_folders.Open(FoldersOf(source), false), components->back()};
    } catch (const OutputError&) {
        refuse();
    }
    // only a regular file of this job's: a second name for a link, a folder or a device would
    // read from elsewhere, and a person's own file is not the archive's to repeat
    struct stat status {};
    // The status is taken without following a link, so a link standing at the source name is
    // judged as itself and cannot match a written file.
    if (::fstatat(found.folder->Get(), found.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !m_written.Contains(status)) {
        refuse();
    }
    return found;
}

void DiskWriter::MakeHardlink(const OutputPath& path, std::string_view targetName,
                              const PathPolicy& policy) {
    // The source is checked before ParentOf, so a refused hard link makes no folders.
    const WrittenFile source = FindWrittenFile(path, targetName, policy);
    const FolderHandle folder = ParentOf(path);
    const std::string& name = path.components.back();
    // the linked file's bytes, to compare with a file already there
    const UniqueFd linked(
        ::openat(source.folder->Get(), source.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    TakeName(
        [&] {
            return ::linkat(source.folder->Get(), source.name.c_str(), folder->Get(), name.c_str(),
                            0) == 0;
        },
        [&] { MakeWayFor(folder->Get(), name, path.fullPath, linked.Get()); }, path.fullPath);
}

std::int64_t DiskWriter::CopyFile(const OutputPath& path, std::string_view sourceName,
                                  const PathPolicy& policy, const EntryAttributes& attributes) {
    const WrittenFile found = FindWrittenFile(path, sourceName, policy);
    const UniqueFd source(
        ::openat(found.folder->Get(), found.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // A failed open is reported as CreateFile on the new entry's path, not the source's.
    if (source.Get() < 0) RaiseOutputError(OutputStep::CreateFile, path.fullPath, errno);
    // Commit gives the file its name only after CopyFrom has copied every byte; if CopyFrom
    // throws, Commit is never reached.
    auto file = BeginFile(path, attributes);
    const std::int64_t bytes = file->CopyFrom(source.Get());
    file->Commit();
    return bytes;
}

void DiskWriter::MakeWayFor(int folder, const std::string& name, const std::string& fullPath,
                            int newFile) {
    struct stat there {};
    // Looked at without following a link, so a link to a folder counts as a link and not as a
    // folder.
    if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;  // gone meanwhile: the name is free
        RaiseOutputError(OutputStep::CreateFile, fullPath, errno);
    }
    // A folder is never handed to the hook; EISDIR shows as "a folder is in the way".
    if (S_ISDIR(there.st_mode)) RaiseOutputError(OutputStep::CreateFile, fullPath, EISDIR);
    // With no hook, any other occupant is refused with EEXIST.
    if (!m_makeWay) RaiseOutputError(OutputStep::CreateFile, fullPath, EEXIST);
    // The hook gets the written-files record, so it can tell this job's own files from others.
    m_makeWay(folder, name, fullPath, newFile, m_written);
}

void DiskWriter::Finish() {
    std::vector<FolderTime> folderTimes;
    {
        const std::lock_guard lock(m_mutex);
        // Swapping under the lock empties the queue, so a second Finish times nothing and the
        // futimens calls run unlocked.
        folderTimes.swap(m_folderTimes);
    }
    for (const auto& [components, modified] : folderTimes) {
        try {
            const timespec times[2] = {{0, UTIME_OMIT}, modified};
            ::futimens(m_folders.Open(components, false)->Get(), times);
        } catch (const OutputError&) {
            // the folder went away or was replaced meanwhile: nothing of ours to time
        }
    }
}

}  // namespace tarnwick
