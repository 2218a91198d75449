/*
 * Moves whatever holds a name aside first and only then inspects the moved thing, removing it
 * again when it is this run's own file or a byte-for-byte twin of the new one.
 */
#include "output/MoveAside.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "output/OutputFailure.h"
#include "output/UniqueFd.h"

namespace tarnwick {
namespace {

bool NotWorthKeeping(const std::string& path, int newFile, const WrittenFiles* written) {
    struct stat moved {};
    // Anything that is gone or is not a regular file is kept.
    if (::lstat(path.c_str(), &moved) != 0 || !S_ISREG(moved.st_mode)) return false;
    if (written && written->Contains(moved)) return true;
    if (newFile < 0) return false;
    const UniqueFd older(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return older.Get() >= 0 && SameContent(older.Get(), newFile);
}

}  // namespace

std::optional<SetAsideFile> MoveAside(int folder, const std::string& name,
                                      const std::string& fullPath, const TrashSettings& trash,
                                      int newFile, const WrittenFiles* written) {
    SetAsideFile moved;
    try {
        moved = SetAside(folder, name, fullPath, trash);
    } catch (const OutputError& error) {
        // ENOENT means the name was freed meanwhile, so nothing was moved and nothing needs
        // keeping.
        if (error.Failure().error == ENOENT) return std::nullopt;  // the name is free
        throw;
    }
    if (NotWorthKeeping(moved.newPath, newFile, written)) {
        Discard(moved);
        return std::nullopt;
    }
    return moved;
}

}  // namespace tarnwick
