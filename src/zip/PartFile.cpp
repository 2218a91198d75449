/*
 * Writes an extracted file under a random hidden name in the target's folder, opened relative to
 * the folder descriptor that DestinationFolders keeps. At Commit the file is renamed onto the
 * target's name. m_file is -1 once Commit has run, so the destructor removes only a file that was
 * never committed.
 */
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
    // Each of the 12 digits takes 4 bits of a single 64-bit draw, so the name uses the draw's low
    // 48 bits.
    for (int i = 0; i < 12; ++i, bits >>= 4) name += digits[bits & 0xF];
    return name + ".part";
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

PartFile::PartFile(DestinationFolders& folders, const std::vector<std::string>& components,
                   mode_t permissions)
    : m_targetPath(JoinPath(folders.Destination(), components)),
      m_fileName(components.back()),
      m_folder(folders.FolderOf(components)) {
    CreatePart(permissions);
}

PartFile::~PartFile() {
    if (m_file >= 0) {
        CloseIfOpen(m_file);
        ::unlinkat(m_folder, m_partName.c_str(), 0);
    }
}

void PartFile::CreatePart(mode_t permissions) {
    // O_EXCL never reuses an existing file. Only a name clash (EEXIST) is retried, up to
    // kPartNameAttempts times, and any other error stops the loop at once.
    for (int attempt = 0; attempt < kPartNameAttempts; ++attempt) {
        m_partName = RandomPartName();
        m_file = ::openat(m_folder, m_partName.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (m_file >= 0) return;
        if (errno != EEXIST) break;
    }
    // errno is that of the last open attempt.
    throw CFileException("Cannot create", m_targetPath, errno);
}

void PartFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked or be interrupted, so it loops until every byte is
        // written.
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
    // UTIME_OMIT leaves the access time alone; the modification time is set in whole seconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
    ::futimens(m_file, times);
    const int closed = ::close(m_file);
    m_file = -1;
    if (closed != 0 ||
        ::renameat(m_folder, m_partName.c_str(), m_folder, m_fileName.c_str()) != 0) {
        // errno is saved before unlinkat can change it.
        const int error = errno;
        ::unlinkat(m_folder, m_partName.c_str(), 0);
        throw CFileException("Cannot write", m_targetPath, error);
    }
}

}  // namespace tarnwick
