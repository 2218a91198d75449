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

// Enough for the folders two writing threads and the reading thread are in, and their parents,
// while a handful of descriptors stays open.
constexpr std::size_t kMostKeptFolders = 16;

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
}

std::vector<FolderCache::KeptFolder>::iterator FolderCache::NearestKept(
    const std::vector<std::string>& folders) {
    auto nearest = m_kept.end();
    for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
        if (StartsWith(folders, kept->path) &&
            (nearest == m_kept.end() || kept->path.size() > nearest->path.size())) {
            nearest = kept;
        }
    }
    return nearest;
}

void FolderCache::Keep(const std::vector<std::string>& path, FolderHandle folder) {
    const auto same = std::find_if(m_kept.begin(), m_kept.end(),
                                   [&](const KeptFolder& kept) { return kept.path == path; });
    if (same != m_kept.end()) {
        m_kept.erase(same);
    } else if (m_kept.size() == kMostKeptFolders) {
        m_kept.pop_back();
    }
    m_kept.insert(m_kept.begin(), {path, std::move(folder)});
}

FolderHandle FolderCache::Open(const std::vector<std::string>& folders, bool create) {
    std::size_t reached = 0;
    FolderHandle folder = m_root;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto kept = NearestKept(folders); kept != m_kept.end()) {
            if (kept->path.size() == folders.size()) {
                std::rotate(m_kept.begin(), kept, kept + 1);  // now the one used last
                return m_kept.front().folder;
            }
            reached = kept->path.size();
            folder = kept->folder;
        }
    }
    // every folder on the way is kept, so the walk to a sibling starts at their parent
    const std::size_t start = reached;
    std::vector<FolderHandle> walked;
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
        walked.push_back(folder);
    }
    const std::lock_guard lock(m_mutex);
    for (std::size_t step = 0; step < walked.size(); ++step) {
        const auto end = folders.begin() + static_cast<std::ptrdiff_t>(start + step + 1);
        Keep({folders.begin(), end}, walked[step]);
    }
    return folder;
}

void FolderCache::RemoveEmptyFoldersMade() {
    std::vector<std::vector<std::string>> made;
    {
        const std::lock_guard lock(m_mutex);
        made.swap(m_made);
        m_kept.clear();  // the folders kept open may be among them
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
