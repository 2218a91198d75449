#include "output/FolderCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "output/OutputFailure.h"
#include "output/PathPolicy.h"

namespace tarnwick {
namespace {

// The folder `name` in `parent`, never through a link: a link there fails with ELOOP (which the
// kernel reports as ENOTDIR when asked for a folder), anything else that is no folder with
// ENOTDIR.
int OpenBelow(int parent, const char* name) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat there {};
    if (folder < 0 && errno == ENOTDIR &&
        ::fstatat(parent, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode)) {
        errno = ELOOP;
    }
    return folder;
}

bool StartsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace

void FolderCache::Refuse(const std::vector<std::string>& folders, std::size_t failedAt,
                         int error) const {
    const std::vector<std::string> failed(folders.begin(), folders.begin() + failedAt + 1);
    RaiseOutputError(OutputStep::OpenFolder, JoinPath(m_destination, failed), error);
}

FolderCache::FolderCache(std::string destination) : m_destination(std::move(destination)) {
    auto root = std::make_shared<UniqueFd>(
        ::open(m_destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root->Get() < 0) RaiseOutputError(OutputStep::OpenFolder, m_destination, errno);
    m_root = std::move(root);
    m_last = m_root;
}

FolderHandle FolderCache::Open(const std::vector<std::string>& folders, bool create) {
    std::size_t reached = 0;
    FolderHandle folder = m_root;
    {
        const std::lock_guard lock(m_mutex);
        if (m_lastPath == folders) return m_last;
        if (StartsWith(folders, m_lastPath)) {
            reached = m_lastPath.size();
            folder = m_last;
        }
    }
    for (; reached < folders.size(); ++reached) {
        const char* name = folders[reached].c_str();
        int next = OpenBelow(folder->Get(), name);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(folder->Get(), name, 0777) == 0) {
                const std::lock_guard lock(m_mutex);
                m_made.emplace_back(folders.begin(), folders.begin() + reached + 1);
            } else if (errno != EEXIST) {
                Refuse(folders, reached, errno);
            }
            next = OpenBelow(folder->Get(), name);
        }
        if (next < 0) Refuse(folders, reached, errno);
        folder = std::make_shared<const UniqueFd>(next);
    }
    const std::lock_guard lock(m_mutex);
    m_lastPath = folders;
    m_last = folder;
    return folder;
}

void FolderCache::RemoveEmptyFoldersMade() {
    std::vector<std::vector<std::string>> made;
    {
        const std::lock_guard lock(m_mutex);
        made.swap(m_made);
        m_lastPath.clear();  // the folder kept open may be among them
        m_last = m_root;
    }
    // a folder is made after its parent, so the reverse order meets children first
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        const std::vector<std::string> parent(it->begin(), it->end() - 1);
        try {
            ::unlinkat(Open(parent, false)->Get(), it->back().c_str(), AT_REMOVEDIR);
        } catch (const OutputError&) {
            // the parent went away or was replaced meanwhile: nothing of ours to remove
        }
    }
}

}  // namespace tarnwick
