/*
 * Places a new archive by writing it under a free hidden name beside the target and then renaming
 * it onto the target. Split divides a path into its folder and last name. FreeNameBeside lets
 * mkstemp pick an unused name, then removes the file so the archive writer can create it.
 * PutInPlace opens the target's folder and passes TakeName two steps: a rename that never
 * replaces, and a step that moves whatever holds the name aside. Any failure removes the written
 * archive and is raised as a CFileException.
 */
#include "zip/ArchivePlacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "output/MoveAside.h"
#include "output/OutputFailure.h"
#include "output/TakeName.h"
#include "output/UniqueFd.h"
#include "text/UiText.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

struct SplitPath {
    std::string folder;
    std::string name;
};

SplitPath Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "a.zip" gives {".", "a.zip"}; "/a.zip" gives {"/", "a.zip"}; "/x/a.zip" gives {"/x",
    // "a.zip"}.
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

CFileException AsFileException(const OutputError& error) {
    const OutputFailure& failure = error.Failure();
    // Keeps the failure's action, path and reason, so placement errors read like other file
    // errors.
    return CFileException(failure.Action(), failure.path, failure.Reason());
}

// Moves what lies at `name` out of the way (output/MoveAside.h), unless nothing is there any more
// or it holds the archive's own bytes; a folder cannot be moved.
std::optional<SetAsideFile> MoveOlder(int folder, const std::string& name,
                                      const std::string& written, const std::string& target,
                                      const TrashSettings& trash) {
    struct stat older {};
    // Without following links, so a link at the name is judged and moved as the link itself.
    if (::fstatat(folder, name.c_str(), &older, AT_SYMLINK_NOFOLLOW) != 0) {
        // The name was freed in the meantime, so there is nothing to move.
        if (errno == ENOENT) return std::nullopt;
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot write"), target, errno);
    }
    if (S_ISDIR(older.st_mode))
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot write"), target, EISDIR);
    // O_NOFOLLOW opens the written archive itself, which lies under its hidden name in the same
    // folder.
    const UniqueFd archive(::openat(folder, written.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    try {
        return MoveAside(folder, name, target, trash, archive.Get(), nullptr);
    } catch (const OutputError& error) {
        throw AsFileException(error);
    }
}

}  // namespace

std::string FreeNameBeside(const std::string& target) {
    const SplitPath parts = Split(target);
    // "/x/a.zip" gives "/x/.a.zip.XXXXXX"; mkstemp replaces the six X characters in place and
    // creates the file exclusively.
    std::string pattern = parts.folder + "/." + parts.name + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot create"), target, errno);
    ::close(fd);
    ::unlink(pattern.c_str());  // libzip makes the file when it writes the archive
    // The name is returned already removed, so CZipArchive::Create can open it with ZIP_EXCL.
    return pattern;
}

std::optional<SetAsideFile> PutInPlace(const std::string& written, const std::string& target,
                                       const TrashSettings& trash) {
    const SplitPath parts = Split(target);
    const std::string writtenName = Split(written).name;
    // Both steps work relative to this one folder descriptor, so the rename and the check of the
    // older item see the same directory.
    const UniqueFd folder(::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    try {
        // Raised inside the try so the catch below still removes the written archive.
        if (folder.Get() < 0)
            throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot write"), target, errno);
        std::optional<SetAsideFile> setAside;
        TakeName(
            [&] {
                // RenameNoReplace returns an error number, which is stored in errno; zero means
                // the archive now holds the name.
                errno = RenameNoReplace(folder.Get(), writtenName, folder.Get(), parts.name);
                return errno == 0;
            },
            [&] {
                // Only an item that was actually moved aside is kept to be returned.
                if (auto older = MoveOlder(folder.Get(), parts.name, writtenName, target, trash))
                    setAside = std::move(older);
            },
            target);
        return setAside;
    } catch (const OutputError& error) {
        ::unlink(written.c_str());
        // An OutputError from TakeName becomes "Cannot write" with its system error number.
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot write"), target,
                             error.Failure().error);
    } catch (...) {
        ::unlink(written.c_str());
        // Other exceptions, such as the CFileException from MoveOlder, are passed on unchanged
        // after the cleanup.
        throw;
    }
}

}  // namespace tarnwick
