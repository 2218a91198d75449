#include "unpack/OlderFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "output/UniqueFd.h"

namespace tarnwick {

void OlderFiles::MakeWay(int folder, const std::string& name, const std::string& fullPath,
                         int newFile) {
    struct stat there {};
    // a folder, a link or a device in the way is the writer's to refuse or replace
    if (::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(there.st_mode)) {
        return;
    }
    if (newFile >= 0) {
        const UniqueFd older(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (older.Get() >= 0 && SameContent(older.Get(), newFile)) return;
    }
    SetAsideFile moved = tarnwick::SetAside(folder, name, fullPath, m_trash);
    const std::lock_guard lock(m_mutex);
    m_setAside.push_back(std::move(moved));
}

std::vector<SetAsideFile> OlderFiles::SetAside() const {
    const std::lock_guard lock(m_mutex);
    return m_setAside;
}

}  // namespace tarnwick
