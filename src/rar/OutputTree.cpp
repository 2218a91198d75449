/*
 * Makes files, folders and links under one destination folder without leaving it. Each operation
 * opens the parent one component at a time with O_NOFOLLOW through OpenParent and then works
 * relative to that descriptor. Files and links are made under a temporary name in the parent and
 * renamed over the target. Links made here are noted in m_written, files only through NoteWritten,
 * and hard links may point only at noted names.
 */
#include "rar/OutputTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

#include "rar/UniqueFd.h"

namespace tarnwick {
namespace {

// Keeps empty parts: "a//b/" gives "a", "", "b", "". The last part is always the text after the
// final slash.
std::vector<std::string> Components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string BaseName(const std::string& relative) {
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

// A name of its own length, not the target's: a long stored name plus a suffix could pass the
// file system's limit.
std::string TemporaryName() {
    // The process id and an atomic counter keep names apart across threads and processes.
    static std::atomic<unsigned> counter = 0;
    return ".tarnwick-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
}

}  // namespace

// Any ".." refuses the name, even one that would stay inside. Example: "./a//b/" becomes "a/b";
// "./" cleans to nothing and is refused.
std::optional<std::string> SafeRelativePath(std::string_view stored) {
    if (stored.empty() || stored.front() == '/' || stored.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string clean;
    for (const auto& part : Components(stored)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        if (!clean.empty()) clean += '/';
        clean += part;
    }
    if (clean.empty()) return std::nullopt;
    return clean;
}

// ".." may climb only before any name and while a folder is left. Example: at "a/b/l", "../../c"
// passes, "../../../c" fails, and "c/../d" fails because ".." follows a name.
bool LinkStaysInside(const std::string& linkPath, std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    auto parts = Components(linkPath);
    parts.pop_back();  // the link's own name
    bool descending = false;
    for (const auto& part : Components(target)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // ".." after a name would climb out of that name, which may itself be a link
            if (descending || parts.empty()) return false;
            parts.pop_back();
        } else {
            descending = true;
        }
    }
    return true;
}

OutputTree::OutputTree(std::string destination) : m_destination(std::move(destination)) {}

std::string OutputTree::FullPath(const std::string& relative) const {
    if (m_destination.empty() || m_destination.back() == '/') return m_destination + relative;
    return m_destination + "/" + relative;
}

// Walks every component but the last from the destination, or the working folder when it is empty;
// an existing folder is fine when creating. Any failed step, a symbolic link included, gives -1.
// The caller owns the descriptor.
int OutputTree::OpenParent(const std::string& relative, bool create) const {
    UniqueFd folder(::open(m_destination.empty() ? "." : m_destination.c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    auto parts = Components(relative);
    parts.pop_back();
    for (const auto& part : parts) {
        if (folder.Get() < 0) return -1;
        if (create && ::mkdirat(folder.Get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
            return -1;
        }
        // O_NOFOLLOW: a symbolic link in the way is never entered
        folder.Reset(
            ::openat(folder.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder.Release();
}

// An existing entry counts only when it is a real folder, not a link to one.
bool OutputTree::MakeFolder(const std::string& relative) {
    const UniqueFd parent(OpenParent(relative, true));
    if (parent.Get() < 0) return false;
    const std::string name = BaseName(relative);
    if (::mkdirat(parent.Get(), name.c_str(), 0777) == 0) return true;
    struct stat status {};
    return errno == EEXIST &&
           ::fstatat(parent.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

// O_EXCL never reuses an existing file; the target is untouched until Commit.
std::unique_ptr<OutputTree::PendingFile> OutputTree::BeginFile(const std::string& relative) {
    UniqueFd parent(OpenParent(relative, true));
    if (parent.Get() < 0) return nullptr;
    const std::string name = BaseName(relative);
    const std::string temporary = TemporaryName();
    const std::string full = FullPath(relative);
    const std::string tempPath = full.substr(0, full.size() - name.size()) + temporary;
    const int fd = ::openat(parent.Get(), temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<PendingFile>(parent.Release(), fd, name, temporary, tempPath);
}

// The target is checked before anything is made; a failed rename removes the temporary link.
bool OutputTree::MakeSymlink(const std::string& relative, const std::string& target) {
    if (!LinkStaysInside(relative, target)) return false;
    const UniqueFd parent(OpenParent(relative, true));
    if (parent.Get() < 0) return false;
    const std::string name = BaseName(relative);
    const std::string temporary = TemporaryName();
    if (::symlinkat(target.c_str(), parent.Get(), temporary.c_str()) != 0) return false;
    if (::renameat(parent.Get(), temporary.c_str(), parent.Get(), name.c_str()) != 0) {
        ::unlinkat(parent.Get(), temporary.c_str(), 0);
        return false;
    }
    NoteWritten(relative);
    return true;
}

// The source's folder is opened without creating anything, since the file must already exist.
bool OutputTree::MakeHardlink(const std::string& relative, const std::string& targetRelative) {
    if (!m_written.contains(targetRelative)) return false;
    const UniqueFd source(OpenParent(targetRelative, false));
    const UniqueFd parent(OpenParent(relative, true));
    if (source.Get() < 0 || parent.Get() < 0) return false;
    // Only a regular file: a second name for a symbolic link would read its target from another
    // folder.
    struct stat status {};
    if (::fstatat(source.Get(), BaseName(targetRelative).c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        !S_ISREG(status.st_mode)) {
        return false;
    }
    const std::string name = BaseName(relative);
    const std::string temporary = TemporaryName();
    if (::linkat(source.Get(), BaseName(targetRelative).c_str(), parent.Get(), temporary.c_str(),
                 0) != 0) {
        return false;
    }
    if (::renameat(parent.Get(), temporary.c_str(), parent.Get(), name.c_str()) != 0) {
        ::unlinkat(parent.Get(), temporary.c_str(), 0);
        return false;
    }
    NoteWritten(relative);
    return true;
}

OutputTree::PendingFile::PendingFile(int folder, int fd, std::string name, std::string temporary,
                                     std::string tempPath)
    : m_folder(folder),
      m_fd(fd),
      m_name(std::move(name)),
      m_temporary(std::move(temporary)),
      m_tempPath(std::move(tempPath)) {}

// An uncommitted file's temporary is removed; the folder closes last because unlinkat needs it.
OutputTree::PendingFile::~PendingFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed) ::unlinkat(m_folder, m_temporary.c_str(), 0);
    ::close(m_folder);
}

// Retries on EINTR; a zero-byte write counts as failure, so the loop cannot spin.
bool OutputTree::PendingFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A close error stops the rename; m_fd is set to -1 either way, so the destructor never closes it
// again.
bool OutputTree::PendingFile::Commit() {
    const bool closed = ::close(std::exchange(m_fd, -1)) == 0;
    if (!closed) return false;
    m_committed = ::renameat(m_folder, m_temporary.c_str(), m_folder, m_name.c_str()) == 0;
    return m_committed;
}

}  // namespace tarnwick
