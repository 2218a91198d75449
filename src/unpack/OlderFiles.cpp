#include "unpack/OlderFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "output/OutputFailure.h"
#include "output/UniqueFd.h"

namespace tarnwick {
namespace {

// True when the thing moved to `path` need not be kept: a regular file this run wrote, or one
// holding the bytes of `newFile` (-1: a link, which no file equals).
bool NotWorthKeeping(const std::string& path, int newFile, const WrittenFiles& written) {
    struct stat moved {};
    if (::lstat(path.c_str(), &moved) != 0 || !S_ISREG(moved.st_mode)) return false;
    if (written.Contains(moved)) return true;
    if (newFile < 0) return false;
    const UniqueFd older(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return older.Get() >= 0 && SameContent(older.Get(), newFile);
}

}  // namespace

void OlderFiles::MakeWay(int folder, const std::string& name, const std::string& fullPath,
                         int newFile, const WrittenFiles& written) {
    SetAsideFile moved;
    try {
        moved = tarnwick::SetAside(folder, name, fullPath, m_trash);
    } catch (const OutputError& error) {
        if (error.Failure().error == ENOENT) return;  // moved away meanwhile: the name is free
        throw;
    }
    if (NotWorthKeeping(moved.newPath, newFile, written)) {
        Discard(moved);
        return;
    }
    const std::lock_guard lock(m_mutex);
    m_setAside.push_back(std::move(moved));
}

std::vector<SetAsideFile> OlderFiles::SetAside() const {
    const std::lock_guard lock(m_mutex);
    return m_setAside;
}

}  // namespace tarnwick
