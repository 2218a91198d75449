/*
 * Walks a folder tree breadth first with a queue of folder paths. Each folder is opened once, and
 * its entries are examined relative to that open descriptor. Items that are not folders go to the
 * visitor at once. Folders are queued and handed to the visitor only when they are taken from the
 * queue, described by fstat on the opened descriptor. Every failure except an entry that vanished
 * between listing and stat becomes a CFileException naming the path.
 */
#include "zip/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <memory>

#include "output/PathPolicy.h"
#include "text/UiText.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

using Listing = std::unique_ptr<DIR, DirCloser>;

// Subfolders are opened with O_NOFOLLOW, so a subfolder replaced by a symbolic link after it was
// listed fails to open instead of being entered; only the top folder may be a link.
Listing OpenListing(const std::string& path, bool isTop) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isTop ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), path, errno);
    DIR* listing = ::fdopendir(fd);
    // fdopendir did not take the descriptor, so it is closed here; errno is saved first because
    // close may overwrite it.
    if (!listing) {
        const int error = errno;
        ::close(fd);
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), path, error);
    }
    return Listing(listing);
}

}  // namespace

void VisitBreadthFirst(const std::string& folder, const ItemVisitor& visit) {
    std::deque<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = std::move(pending.front());
        pending.pop_front();
        const bool isTop = current == folder;
        const Listing listing = OpenListing(current, isTop);
        const int folderFd = ::dirfd(listing.get());
        if (!isTop) {
            // The folder as opened, not as listed: the entry describes what is packed.
            struct stat info {};
            if (::fstat(folderFd, &info) != 0)
                throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), current, errno);
            visit(current, info);
        }
        // readdir returns null both at the end and on an error, so errno is cleared before each
        // call and checked after the loop.
        errno = 0;
        while (const dirent* item = ::readdir(listing.get())) {
            const std::string name = item->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = JoinPath(current, {name});
            struct stat info {};
            // Resolving the name against the open folder descriptor keeps the lookup in the folder
            // that was listed, even if that folder's path now leads elsewhere.
            if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), path, errno);
                errno = 0;  // removed since it was listed: nothing left to keep
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                pending.push_back(path);
            } else {
                visit(path, info);
            }
            // The visitor may have left errno set.
            errno = 0;
        }
        if (errno != 0)
            throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), current, errno);
    }
}

}  // namespace tarnwick
