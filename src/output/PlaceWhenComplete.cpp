/*
 * Gives a file that another writer made under a hidden name the name of its target once it is
 * complete. FreeNameBeside picks that hidden name in the target's own folder, so the later rename
 * stays on one file system. PlaceWhenComplete opens the target's folder and runs TakeName over it:
 * it tries a rename that never replaces anything, and while the name is taken, MoveOlder moves
 * what holds it out of the way. On any failure the written file is removed before the error goes
 * on.
 */
#include "output/PlaceWhenComplete.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "output/MoveAside.h"
#include "output/OutputFailure.h"
#include "output/TakeName.h"
#include "output/UniqueFd.h"

namespace tarnwick {
namespace {

struct SplitPath {
    std::string folder;
    std::string name;
};

// Splits at the last '/': "a/b" gives {"a", "b"}, "/x" gives {"/", "x"}, and "x" gives {".", "x"}.
SplitPath Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Moves what lies at `name` out of the way, unless nothing is there any more or it holds the
// bytes of `written`; a folder cannot be moved.
std::optional<SetAsideFile> MoveOlder(int folder, const std::string& name,
                                      const std::string& written, const std::string& target,
                                      const TrashSettings& trash) {
    struct stat older {};
    // The link itself is examined, not its target. On ENOENT the name has become free meanwhile,
    // so nothing is moved and TakeName tries the rename again.
    if (::fstatat(folder, name.c_str(), &older, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        RaiseOutputError(OutputStep::WriteFile, target, errno);
    }
    if (S_ISDIR(older.st_mode)) RaiseOutputError(OutputStep::WriteFile, target, EISDIR);
    const UniqueFd newFile(::openat(folder, written.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return MoveAside(folder, name, target, trash, newFile.Get(), nullptr);
}

}  // namespace

std::string FreeNameBeside(const std::string& target) {
    const SplitPath parts = Split(target);
    // For example, "/d/out.zip" gives "/d/.out.zip.XXXXXX", and mkstemp fills in the Xs.
    std::string pattern = parts.folder + "/." + parts.name + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) RaiseOutputError(OutputStep::CreateFile, target, errno);
    ::close(fd);
    ::unlink(pattern.c_str());  // the writer makes the file itself
    return pattern;
}

std::optional<SetAsideFile> PlaceWhenComplete(const std::string& written, const std::string& target,
                                              const TrashSettings& trash) {
    const SplitPath parts = Split(target);
    // Only the name is kept, because the rename is made relative to the target's folder.
    const std::string writtenName = Split(written).name;
    try {
        const UniqueFd folder(::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Get() < 0) RaiseOutputError(OutputStep::WriteFile, target, errno);
        std::optional<SetAsideFile> setAside;
        TakeName(
            [&] {
                // The result is stored in errno so that TakeName's EEXIST check sees it.
                errno = RenameNoReplace(folder.Get(), writtenName, folder.Get(), parts.name);
                return errno == 0;
            },
            [&] {
                if (auto older = MoveOlder(folder.Get(), parts.name, writtenName, target, trash))
                    setAside = std::move(older);
            },
            target);
        return setAside;
    } catch (const OutputError& error) {
        ::unlink(written.c_str());
        // the file was made; what failed is giving it its name
        if (error.Failure().step == OutputStep::CreateFile)
            RaiseOutputError(OutputStep::WriteFile, target, error.Failure().error);
        throw;
    } catch (...) {
        ::unlink(written.c_str());
        throw;
    }
}

}  // namespace tarnwick
