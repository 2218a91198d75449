#include "output/PendingFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "output/OutputFailure.h"
#include "output/TakeName.h"

namespace tarnwick {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kCopyBlock = 1024 * 1024;

// Copies what remains of `from` into `to`: in the kernel where it can, else through a buffer.
bool CopyBytes(int from, int to) {
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kCopyBlock, 0);
        if (copied == 0) return true;
        if (copied > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return false;
        }
        break;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
    }
}

// A fresh name of fixed length for a file being made, unlikely to meet another.
std::string TemporaryName() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    constexpr char digits[] = "0123456789abcdef";
    std::string name = ".tarnwick-";
    auto bits = generator();
    for (int i = 0; i < 12; ++i, bits >>= 4) name += digits[bits & 0xF];
    return name + ".part";
}

}  // namespace

PendingFile::PendingFile(FolderHandle folder, std::string name, std::string targetPath,
                         const EntryAttributes& attributes, WrittenFiles& written, MakeWay makeWay)
    : m_folder(std::move(folder)),
      m_name(std::move(name)),
      m_targetPath(std::move(targetPath)),
      m_attributes(attributes),
      m_written(written),
      m_makeWay(std::move(makeWay)) {
    const mode_t mode = m_attributes.permissions & 0777;
    if (CanNameUnnamedFiles()) {
        m_file = ::openat(m_folder->Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    }
    // a file system without unnamed files takes a temporary name instead
    for (int attempt = 0; attempt < kNameAttempts && m_file < 0; ++attempt) {
        m_temporary = TemporaryName();
        m_file = ::openat(m_folder->Get(), m_temporary.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_file < 0 && errno != EEXIST) break;
    }
    if (m_file < 0) RaiseOutputError(OutputStep::CreateFile, m_targetPath, errno);
}

PendingFile::~PendingFile() {
    if (m_file < 0) return;
    ::close(m_file);
    // an unnamed file goes with its last descriptor
    if (!m_temporary.empty()) ::unlinkat(m_folder->Get(), m_temporary.c_str(), 0);
}

void PendingFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_file, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            RaiseOutputError(OutputStep::WriteFile, m_targetPath, written < 0 ? errno : ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::int64_t PendingFile::CopyFrom(int source) {
    if (::ioctl(m_file, FICLONE, source) != 0 && !CopyBytes(source, m_file)) {
        RaiseOutputError(OutputStep::WriteFile, m_targetPath, errno);
    }
    struct stat status {};
    if (::fstat(m_file, &status) != 0) RaiseOutputError(OutputStep::WriteFile, m_targetPath, errno);
    return status.st_size;
}

bool PendingFile::LinkAs(const std::string& name) const {
    // the descriptor itself where the kernel lets its opener link it (Linux 6.10 on), which
    // spares resolving its entry in /proc
    static std::atomic<bool> linksDescriptors{true};
    if (linksDescriptors.load(std::memory_order_relaxed)) {
        if (::linkat(m_file, "", m_folder->Get(), name.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno != ENOENT && errno != EPERM) return false;
        linksDescriptors = false;
    }
    return ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(m_file)).c_str(), m_folder->Get(),
                    name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool PendingFile::TakeTargetName() {
    if (m_temporary.empty()) return LinkAs(m_name);
    const int error = RenameNoReplace(m_folder->Get(), m_temporary, m_folder->Get(), m_name);
    if (error == 0) {
        m_temporary.clear();
        return true;
    }
    errno = error;
    return false;
}

void PendingFile::Commit() {
    if (m_attributes.modified) {
        // best effort, as for every unpacker: a file system without the range keeps its own
        const timespec times[2] = {{0, UTIME_OMIT}, *m_attributes.modified};
        ::futimens(m_file, times);
    }
    m_written.Note(m_file);
    TakeName([this] { return TakeTargetName(); },
             [this] { m_makeWay(m_folder->Get(), m_name, m_targetPath, m_file, m_written); },
             m_targetPath);
    // a close that fails lost data: the name goes again
    if (::close(std::exchange(m_file, -1)) != 0) {
        const int error = errno;
        ::unlinkat(m_folder->Get(), m_name.c_str(), 0);
        RaiseOutputError(OutputStep::WriteFile, m_targetPath, error);
    }
}

bool CanNameUnnamedFiles() {
    // an unnamed file is given its name through its descriptor's entry in /proc
    static const bool procMounted = ::access("/proc/self/fd", F_OK) == 0;
    return procMounted;
}

}  // namespace tarnwick
