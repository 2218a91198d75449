/*
 * Reads a source's volumes by path through one cached descriptor: VolumeSize and ReadAt both get
 * it from Volume, which opens a file only when a different volume is asked for than the one last
 * opened.
 */
#include "host/FileSourceBytes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace tarnwick {

FileSourceBytes::FileSourceBytes(std::vector<std::string> volumes) : m_paths(std::move(volumes)) {}

int FileSourceBytes::Volume(std::size_t i) {
    if (i >= m_paths.size()) return -1;
    // m_openVolume is set even when open fails, so asking again for that same volume returns -1
    // without another open.
    if (m_openVolume != i) {
        m_file.Reset(::open(m_paths[i].c_str(), O_RDONLY | O_CLOEXEC));
        m_openVolume = i;
    }
    return m_file.Get();
}

std::int64_t FileSourceBytes::VolumeSize(std::size_t i) {
    struct stat status {};
    const int fd = Volume(i);
    if (fd < 0 || ::fstat(fd, &status) != 0) return -1;
    return status.st_size;
}

std::int64_t FileSourceBytes::ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) {
    const int fd = Volume(i);
    if (fd < 0 || offset < 0) return -1;
    std::size_t filled = 0;
    // pread may return fewer bytes than asked, so the loop goes on; a 0 means the file's end, so a
    // short count is the volume ending, and EINTR is retried.
    while (filled < buffer.size()) {
        const ssize_t got = ::pread(fd, buffer.data() + filled, buffer.size() - filled,
                                    offset + static_cast<std::int64_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(filled);
}

}  // namespace tarnwick
