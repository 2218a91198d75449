#pragma once
// The folders below one destination, entered one component at a time with O_NOFOLLOW, so no
// symbolic link is ever followed below the destination, not even one this job made. The folder
// used last stays open, since archives list a folder's files together, and a walk to a folder
// below it starts there. Safe to use from several threads.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "output/UniqueFd.h"

namespace tarnwick {

using FolderHandle = std::shared_ptr<const UniqueFd>;

class FolderCache {
public:
    // Opens the destination itself, which may be reached through a link: it is the user's own
    // folder. Raises OutputError (OpenFolder) when it cannot be opened.
    explicit FolderCache(std::string destination);

    const std::string& Destination() const { return m_destination; }

    // The folder made of `folders` (components below the destination), made when missing unless
    // `create` is false. Raises OutputError (OpenFolder) naming the first component that cannot
    // be made or entered; a symbolic link in the way fails with ELOOP.
    FolderHandle Open(const std::vector<std::string>& folders, bool create = true);

    // Removes every folder this cache made that is empty now, the deepest first, so that a
    // folder left empty by its removed subfolders goes too. A folder holding anything stays.
    void RemoveEmptyFoldersMade();

private:
    // Raises OpenFolder naming folders up to failedAt.
    [[noreturn]] void Refuse(const std::vector<std::string>& folders, std::size_t failedAt,
                             int error) const;

    std::string m_destination;
    FolderHandle m_root;
    std::mutex m_mutex;  // guards the three below
    std::vector<std::string> m_lastPath;
    FolderHandle m_last;
    std::vector<std::vector<std::string>> m_made;  // in the order they were made
};

}  // namespace tarnwick
