/*
 * Opens the folder that will hold an entry, one component at a time below the destination with
 * links refused, creating missing folders, and keeps the last one open for the next entry in the
 * same folder.
 */
#include "zip/DestinationFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zip/EntryPath.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

[[noreturn]] void RaiseFolderError(const std::string& path, int errorNumber) {
    // O_NOFOLLOW reports a symbolic link as ELOOP.
    if (errorNumber == ELOOP) {
        throw CFileException("Cannot create", path, "a symbolic link is in the way");
    }
    throw CFileException("Cannot create", path, errorNumber);
}

int OpenBelow(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

DestinationFolders::~DestinationFolders() {
    if (m_openFolder >= 0) ::close(m_openFolder);
}

int DestinationFolders::FolderOf(const std::vector<std::string>& components) {
    // The last component is the entry's own name; the rest are its folders.
    const std::vector<std::string> folderPath(components.begin(), components.end() - 1);
    if (m_openFolder >= 0 && folderPath == m_openPath) return m_openFolder;
    if (m_openFolder >= 0) ::close(m_openFolder);
    // Cleared first, so m_openPath names the open folder only once a whole walk has succeeded.
    m_openPath.clear();

    // The destination is the user's own folder and may be reached through a link; below it
    // nothing is.
    m_openFolder = ::open(m_destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_openFolder < 0) RaiseFolderError(m_destination, errno);
    std::vector<std::string> reached;
    for (const auto& name : folderPath) {
        reached.push_back(name);
        int next = OpenBelow(m_openFolder, name.c_str());
        if (next < 0 && errno == ENOENT) {
            // EEXIST is let through, for a folder made in between; the reopen then refuses it if
            // it is a link.
            if (::mkdirat(m_openFolder, name.c_str(), 0777) != 0 && errno != EEXIST) {
                RaiseFolderError(JoinPath(m_destination, reached), errno);
            }
            next = OpenBelow(m_openFolder, name.c_str());
        }
        if (next < 0) RaiseFolderError(JoinPath(m_destination, reached), errno);
        ::close(m_openFolder);
        // Each step closes the parent, so at most one descriptor stays open.
        m_openFolder = next;
    }
    m_openPath = folderPath;
    return m_openFolder;
}

}  // namespace tarnwick
