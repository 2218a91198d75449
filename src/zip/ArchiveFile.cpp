/*
 * Opens an archive read-only, keeps its size, and serves reads at explicit offsets with pread, so
 * callers never share a file position. Reads of up to 16 KiB are copied from a 256 KiB window that
 * is read ahead and kept under a mutex. Larger reads go straight to the file and leave the window
 * as it was.
 */
#include "zip/ArchiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/UiText.h"
#include "zip/ZipException.h"

namespace tarnwick {

ArchiveFile::ArchiveFile(const std::string& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        // errno is saved first because close could change it.
        const int error = errno;
        if (m_fd >= 0) ::close(m_fd);
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot open"), path, error);
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
}

ArchiveFile::~ArchiveFile() {
    ::close(m_fd);
}

namespace {

// Small reads (local headers, the data of small entries) are served from one window of the file
// read ahead, so an archive of many small entries costs a read per window, not per entry.
constexpr std::size_t kWindowSize = 256 * 1024;
constexpr std::size_t kLargestWindowedRead = 16 * 1024;

}  // namespace

std::size_t ArchiveFile::ReadDirect(std::uint64_t offset, char* buffer, std::size_t size) const {
    std::size_t got = 0;
    while (got < size) {
        // Each pass resumes at offset + got. EINTR retries, and a return of zero ends the loop at
        // end of file with a short count.
        const ssize_t n = ::pread(m_fd, buffer + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot read"), m_path, errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::size_t ArchiveFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    // For example, a 20 KiB read bypasses the window and leaves it untouched.
    if (size > kLargestWindowedRead) return ReadDirect(offset, buffer, size);
    const std::lock_guard lock(m_windowMutex);
    // Example: a window at 1000 holding 262144 bytes, asked for 100 bytes at 262100, gives 261100
    // + 100 = 261200, which is at most 262144, so the read is served from the window.
    const bool inWindow = offset >= m_windowAt && offset - m_windowAt + size <= m_window.size();
    if (!inWindow) {
        m_window.resize(kWindowSize);
        // Near the end of the file the window shrinks to what was actually read.
        m_window.resize(ReadDirect(offset, m_window.data(), kWindowSize));
        m_windowAt = offset;
    }
    const std::size_t start = static_cast<std::size_t>(offset - m_windowAt);
    // This is shorter than size only when the window ends at end of file.
    const std::size_t got = std::min(size, m_window.size() - start);
    std::memcpy(buffer, m_window.data() + start, got);
    return got;
}

std::string ArchiveFile::Read(std::uint64_t offset, std::size_t size) const {
    std::string bytes(size, '\0');
    bytes.resize(ReadAt(offset, bytes.data(), size));
    return bytes;
}

}  // namespace tarnwick
