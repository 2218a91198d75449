#include "zip/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <memory>

#include "output/PathPolicy.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

enum class ItemKind { File, Folder, Other };

// `info` receives the item's status, a link's target's for a link to a file.
ItemKind KindOf(int folderFd, const char* name, struct stat& info) {
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return ItemKind::Other;
    if (S_ISDIR(info.st_mode)) return ItemKind::Folder;
    if (S_ISLNK(info.st_mode) && ::fstatat(folderFd, name, &info, 0) != 0) return ItemKind::Other;
    return S_ISREG(info.st_mode) ? ItemKind::File : ItemKind::Other;
}

// The folder being packed may itself be reached through a link; a subfolder must still be the
// folder the walk saw, not a link put in its place since.
DIR* OpenListing(const std::string& path, bool isTop) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isTop ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return nullptr;
    DIR* listing = ::fdopendir(fd);
    if (!listing) ::close(fd);
    return listing;
}

}  // namespace

void VisitFilesBreadthFirst(const std::string& folder, const FileVisitor& visit) {
    std::deque<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = std::move(pending.front());
        pending.pop_front();
        std::unique_ptr<DIR, DirCloser> listing(OpenListing(current, current == folder));
        if (!listing) throw CFileException("Cannot read", current, errno);
        const int folderFd = ::dirfd(listing.get());
        errno = 0;
        while (const dirent* item = ::readdir(listing.get())) {
            const std::string name = item->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = JoinPath(current, {name});
            struct stat info {};
            switch (KindOf(folderFd, name.c_str(), info)) {
                case ItemKind::File:
                    visit(path, info);
                    break;
                case ItemKind::Folder:
                    pending.push_back(path);
                    break;
                case ItemKind::Other:
                    break;
            }
            errno = 0;
        }
        if (errno != 0) throw CFileException("Cannot read", current, errno);
    }
}

}  // namespace tarnwick
