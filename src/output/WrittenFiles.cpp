/*
 * Records each written file by the device and inode of its open descriptor, and answers membership
 * only for regular files; both steps hold the shared mutex.
 */
#include "output/WrittenFiles.h"

namespace tarnwick {

void WrittenFiles::Note(int file) {
    struct stat status {};
    // A failed fstat records nothing, so the file can never be reported as written.
    if (::fstat(file, &status) != 0) return;  // unknown, so never taken for ours
    const std::lock_guard lock(m_mutex);
    m_inodes[status.st_dev].insert(status.st_ino);
}

bool WrittenFiles::Contains(const struct stat& status) const {
    if (!S_ISREG(status.st_mode)) return false;
    const std::lock_guard lock(m_mutex);
    const auto device = m_inodes.find(status.st_dev);
    return device != m_inodes.end() && device->second.contains(status.st_ino);
}

}  // namespace tarnwick
