#pragma once
// The regular files one writer has written, known by their device and inode rather than by name:
// a few bytes per file, however long the names, and a name counts as written only while the file
// there is still the one written. Safe to use from several threads.

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick {

class WrittenFiles {
public:
    // `file` is open on a file just written.
    void Note(int file);
    // True when `status` describes a regular file noted here.
    bool Contains(const struct stat& status) const;

private:
    mutable std::mutex m_mutex;
    std::unordered_map<dev_t, std::unordered_set<ino_t>> m_inodes;  // by device
};

}  // namespace tarnwick
