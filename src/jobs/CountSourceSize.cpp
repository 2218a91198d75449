#include "jobs/CountSourceSize.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "jobs/PathRules.h"

namespace tarnwick {

namespace {

namespace fs = std::filesystem;

// The length of a regular file that can be opened for reading, else 0. Other kinds of entry
// (pipes, sockets, devices) are never opened, so the count cannot block on them.
std::int64_t ReadableFileSize(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat info {};
    const std::int64_t size = ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
    ::close(fd);
    return size;
}

void CountFolder(const fs::path& folder, JobState& job, const std::function<void()>& beforeEntry) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return;
    for (const fs::directory_iterator end; entries != end && !job.cancelRequested;) {
        beforeEntry();
        if (job.cancelRequested) return;
        const fs::directory_entry& entry = *entries;
        // A link is packed as a link, never as what it points to: it adds nothing.
        if (!entry.is_symlink(error)) {
            if (entry.is_directory(error)) {
                CountFolder(entry.path(), job, beforeEntry);
            } else {
                job.totalBytes += ReadableFileSize(entry.path());
            }
        }
        entries.increment(error);
        if (error) return;
    }
}

}  // namespace

void CountSourceSize(const std::string& path, JobState& job,
                     const std::function<void()>& beforeEntry) {
    if (IsFolder(path)) {
        CountFolder(fs::path(path), job, beforeEntry);
    } else {
        job.totalBytes += ReadableFileSize(fs::path(path));
    }
}

}  // namespace tarnwick
