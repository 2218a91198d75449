#include "zip/PartFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "zip/EntryPath.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

constexpr int kPartNameAttempts = 100;

std::string RandomPartName() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    constexpr char digits[] = "0123456789abcdef";
    std::string name = ".tarnwick-";
    auto bits = generator();
    for (int i = 0; i < 12; ++i, bits >>= 4) name += digits[bits & 0xF];
    return name + ".part";
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

[[noreturn]] void RaiseFolderError(const std::string& path, int errorNumber) {
    // O_NOFOLLOW reports a symbolic link as ELOOP.
    if (errorNumber == ELOOP) {
        throw CFileException("Cannot create", path, "a symbolic link is in the way");
    }
    throw CFileException("Cannot create", path, errorNumber);
}

}  // namespace

PartFile::PartFile(const std::string& destination, const std::vector<std::string>& components,
                   mode_t permissions)
    : m_targetPath(JoinPath(destination, components)), m_fileName(components.back()) {
    try {
        OpenFolders(destination, components);
        CreatePart(permissions);
    } catch (...) {
        CloseIfOpen(m_folder);
        throw;
    }
}

PartFile::~PartFile() {
    if (m_file >= 0) {
        CloseIfOpen(m_file);
        ::unlinkat(m_folder, m_partName.c_str(), 0);
    }
    CloseIfOpen(m_folder);
}

void PartFile::OpenFolders(const std::string& destination,
                           const std::vector<std::string>& components) {
    // The destination is the user's own folder and may be reached through a link; below it
    // nothing is.
    m_folder = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) RaiseFolderError(destination, errno);
    std::vector<std::string> reached;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        const char* name = components[i].c_str();
        reached.push_back(components[i]);
        if (::mkdirat(m_folder, name, 0777) != 0 && errno != EEXIST) {
            RaiseFolderError(JoinPath(destination, reached), errno);
        }
        const int next = ::openat(m_folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) RaiseFolderError(JoinPath(destination, reached), errno);
        CloseIfOpen(m_folder);
        m_folder = next;
    }
}

void PartFile::CreatePart(mode_t permissions) {
    for (int attempt = 0; attempt < kPartNameAttempts; ++attempt) {
        m_partName = RandomPartName();
        m_file = ::openat(m_folder, m_partName.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (m_file >= 0) return;
        if (errno != EEXIST) break;
    }
    throw CFileException("Cannot create", m_targetPath, errno);
}

void PartFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_file, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw CFileException("Cannot write", m_targetPath, errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void PartFile::Commit(std::time_t modified) {
    const timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
    ::futimens(m_file, times);
    const int closed = ::close(m_file);
    m_file = -1;
    if (closed != 0 ||
        ::renameat(m_folder, m_partName.c_str(), m_folder, m_fileName.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(m_folder, m_partName.c_str(), 0);
        throw CFileException("Cannot write", m_targetPath, error);
    }
}

}  // namespace tarnwick
