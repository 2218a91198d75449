#include "zip/ArchiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zip/ZipException.h"

namespace tarnwick {

ArchiveFile::ArchiveFile(const std::string& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        const int error = errno;
        if (m_fd >= 0) ::close(m_fd);
        throw CFileException("Cannot open", path, error);
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
}

ArchiveFile::~ArchiveFile() {
    ::close(m_fd);
}

std::size_t ArchiveFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(m_fd, buffer + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw CFileException("Cannot read", m_path, errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::string ArchiveFile::Read(std::uint64_t offset, std::size_t size) const {
    std::string bytes(size, '\0');
    bytes.resize(ReadAt(offset, bytes.data(), size));
    return bytes;
}

}  // namespace tarnwick
