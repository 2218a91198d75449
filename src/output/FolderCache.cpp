#include "output/FolderCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "output/OutputFailure.h"
#include "output/PathPolicy.h"

namespace tarnwick {
namespace {

int OpenBelow(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool StartsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace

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
            if (::mkdirat(folder->Get(), name, 0777) != 0 && errno != EEXIST)
                next = -1;
            else
                next = OpenBelow(folder->Get(), name);
        }
        if (next < 0) {
            const int error = errno;
            const std::vector<std::string> failed(folders.begin(), folders.begin() + reached + 1);
            RaiseOutputError(OutputStep::OpenFolder, JoinPath(m_destination, failed), error);
        }
        folder = std::make_shared<const UniqueFd>(next);
    }
    const std::lock_guard lock(m_mutex);
    m_lastPath = folders;
    m_last = folder;
    return folder;
}

}  // namespace tarnwick
