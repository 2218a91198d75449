/*
 * Records each file moved out of the way so the whole list can be read later.
 */
#include "unpack/OlderFiles.h"

#include "output/MoveAside.h"

namespace tarnwick {

void OlderFiles::MakeWay(int folder, const std::string& name, const std::string& fullPath,
                         int newFile, const WrittenFiles& written) {
    auto moved = MoveAside(folder, name, fullPath, m_trash, newFile, &written);
    if (!moved) return;
    // MoveAside runs without the lock, which guards only the appended list.
    const std::lock_guard lock(m_mutex);
    m_setAside.push_back(std::move(*moved));
}

std::vector<SetAsideFile> OlderFiles::SetAside() const {
    const std::lock_guard lock(m_mutex);
    return m_setAside;
}

}  // namespace tarnwick
