#pragma once
// The folders below one destination, entered one component at a time with O_NOFOLLOW, so no
// symbolic link is ever followed below the destination, not even one this job made. The folders
// used last stay open (a few, since archives list a folder's files together and several threads
// write at once), and a walk starts at the deepest of them on its way. Safe to use from several
// threads.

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

    struct KeptFolder {
        std::vector<std::string> path;
        FolderHandle folder;
    };
    // The kept folder deepest on the way to `folders`, or m_kept.end(); called with m_mutex held.
    std::vector<KeptFolder>::iterator NearestKept(const std::vector<std::string>& folders);
    // Keeps `folder` open as the one used last; called with m_mutex held.
    void Keep(const std::vector<std::string>& path, FolderHandle folder);

    std::string m_destination;
    FolderHandle m_root;
    std::mutex m_mutex;                            // guards the two below
    std::vector<KeptFolder> m_kept;                // the one used last first
    std::vector<std::vector<std::string>> m_made;  // in the order they were made
};

}  // namespace tarnwick
