#include "output/Trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "output/OutputFailure.h"
#include "output/TakeName.h"
#include "output/UniqueFd.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 100;
constexpr std::size_t kCompareBlock = 64 * 1024;

// A trash that can take files: its files/ and info/ folders, open.
struct TrashFolder {
    UniqueFd files{-1};
    UniqueFd info{-1};
    fs::path filesPath;  // as shown
    fs::path top;        // .trashinfo paths are relative to it; empty: absolute paths
};

// "notes (NOTE).txt"; a leading dot does not start an extension.
std::string WithNote(const std::string& name, const std::string& note) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name + " (" + note + ")";
    return name.substr(0, dot) + " (" + note + ")" + name.substr(dot);
}

std::optional<dev_t> DeviceOf(fs::path path) {
    for (;;) {  // a trash folder not made yet lies on the file system of its nearest ancestor
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) return info.st_dev;
        if (!path.has_relative_path()) return std::nullopt;
        path = path.parent_path();
    }
}

fs::path DataHome(const TrashSettings& settings) {
    if (!settings.dataHome.empty()) return settings.dataHome;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return fs::path(home) / ".local/share";
    return {};
}

// Opens the folder `name` in `at`, making it (0700) when it is missing; never through a link.
// ownedByUser: refuse one that another user owns.
UniqueFd OpenPrivateFolder(int at, const char* name, bool ownedByUser) {
    if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST) return UniqueFd(-1);
    UniqueFd folder(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (folder.Get() < 0 || ::fstat(folder.Get(), &info) != 0) return UniqueFd(-1);
    if (ownedByUser && info.st_uid != ::getuid()) return UniqueFd(-1);
    return folder;
}

// The files/ and info/ folders inside an open trash folder.
std::optional<TrashFolder> Inside(UniqueFd trash, const fs::path& trashPath, fs::path top) {
    if (trash.Get() < 0) return std::nullopt;
    TrashFolder folder;
    folder.files = OpenPrivateFolder(trash.Get(), "files", true);
    folder.info = OpenPrivateFolder(trash.Get(), "info", true);
    if (folder.files.Get() < 0 || folder.info.Get() < 0) return std::nullopt;
    folder.filesPath = trashPath / "files";
    folder.top = std::move(top);
    return folder;
}

std::optional<TrashFolder> HomeTrash(const fs::path& dataHome) {
    std::error_code ignored;
    fs::create_directories(dataHome, ignored);
    const UniqueFd home(::open(dataHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (home.Get() < 0) return std::nullopt;
    return Inside(OpenPrivateFolder(home.Get(), "Trash", true), dataHome / "Trash", {});
}

// The real path of an open folder, links resolved; empty when /proc cannot tell.
fs::path RealPathOf(int folder) {
    std::array<char, 4096> path{};
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t size = ::readlink(link.c_str(), path.data(), path.size());
    if (size <= 0 || static_cast<std::size_t>(size) == path.size() || path[0] != '/') return {};
    return fs::path(std::string(path.data(), static_cast<std::size_t>(size)));
}

// Where the file system of the open `folder` is mounted: the highest folder reached from it by
// ".." on the same device, as a real path; empty when it cannot be found.
fs::path MountTopOf(int folder) {
    struct stat here {};
    if (::fstat(folder, &here) != 0) return {};
    UniqueFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    while (current.Get() >= 0) {
        UniqueFd up(::openat(current.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (up.Get() < 0 || ::fstat(up.Get(), &above) != 0) return {};
        // another file system above, or the root, whose ".." is itself
        if (above.st_dev != here.st_dev || above.st_ino == here.st_ino) break;
        current = std::move(up);
        here = above;
    }
    return current.Get() >= 0 ? RealPathOf(current.Get()) : fs::path();
}

// $top/.Trash/$uid when $top/.Trash is a sticky folder and no link, else $top/.Trash-$uid.
std::optional<TrashFolder> TopTrash(const fs::path& top) {
    const UniqueFd topFolder(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (topFolder.Get() < 0) return std::nullopt;
    const std::string uid = std::to_string(::getuid());
    struct stat shared {};
    if (::fstatat(topFolder.Get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const UniqueFd sharedFolder(
            ::openat(topFolder.Get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFolder.Get() >= 0) {
            if (auto trash = Inside(OpenPrivateFolder(sharedFolder.Get(), uid.c_str(), true),
                                    top / ".Trash" / uid, top)) {
                return trash;
            }
        }
    }
    const std::string own = ".Trash-" + uid;
    return Inside(OpenPrivateFolder(topFolder.Get(), own.c_str(), true), top / own, top);
}

// The trash that a rename of a file on `device` in the open `folder` reaches, if any. A file on
// the home trash's file system goes there or nowhere.
std::optional<TrashFolder> TrashFor(dev_t device, int folder, const TrashSettings& settings) {
    const fs::path dataHome = DataHome(settings);
    if (!dataHome.empty() && DeviceOf(dataHome) == device) return HomeTrash(dataHome);
    const fs::path top = MountTopOf(folder);
    if (top.empty()) return std::nullopt;
    return TopTrash(top);
}

std::string PercentEncoded(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-_.~/", c) != nullptr) {
            encoded += static_cast<char>(c);
        } else {
            encoded += {'%', kHex[c >> 4], kHex[c & 0xF]};
        }
    }
    return encoded;
}

std::string InfoText(const fs::path& original, const fs::path& top) {
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    std::array<char, 32> date{};
    std::strftime(date.data(), date.size(), "%Y-%m-%dT%H:%M:%S", &local);
    const fs::path shown = top.empty() ? original : original.lexically_relative(top);
    return "[Trash Info]\nPath=" + PercentEncoded(shown.string()) +
           "\nDeletionDate=" + date.data() + "\n";
}

bool WriteAll(int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Moves the file into the trash: its .trashinfo is made first, exclusively, which claims the
// name in files/ too; `restorePath` is the path it records. Returns where the file went, or
// nothing when this trash cannot take it; raises ENOENT when the name holds nothing any more.
std::optional<fs::path> MoveIntoTrash(int folder, const std::string& name, const TrashFolder& trash,
                                      const fs::path& restorePath) {
    const std::string text = InfoText(restorePath, trash.top);
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const std::string trashed = attempt == 1 ? name : WithNote(name, std::to_string(attempt));
        const std::string infoName = trashed + ".trashinfo";
        const UniqueFd info(::openat(trash.info.Get(), infoName.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (info.Get() < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        const int error = WriteAll(info.Get(), text)
                              ? RenameNoReplace(folder, name, trash.files.Get(), trashed)
                              : EIO;
        if (error == 0) return trash.filesPath / trashed;
        ::unlinkat(trash.info.Get(), infoName.c_str(), 0);
        // gone meanwhile (another program moved it): the name is free, and a move beside now
        // would take whatever holds it next
        if (error == ENOENT) RaiseOutputError(OutputStep::WriteFile, restorePath.string(), ENOENT);
        if (error != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

fs::path KeepBeside(int folder, const std::string& name, const fs::path& original) {
    int error = EEXIST;
    for (int attempt = 1; attempt <= kNameAttempts && error == EEXIST; ++attempt) {
        const std::string note =
            attempt == 1 ? "older copy" : "older copy " + std::to_string(attempt);
        const std::string kept = WithNote(name, note);
        error = RenameNoReplace(folder, name, folder, kept);
        if (error == 0) return original.parent_path() / kept;
    }
    RaiseOutputError(OutputStep::WriteFile, original.string(), error);
}

bool ReadAt(int fd, char* buffer, std::size_t size, off_t offset) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

SetAsideFile SetAside(int folder, const std::string& name, const std::string& fullPath,
                      const TrashSettings& settings) {
    const fs::path original = fs::absolute(fullPath).lexically_normal();
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        RaiseOutputError(OutputStep::WriteFile, original.string(), errno);
    }
    SetAsideFile result{original.string(), {}, false, {}};
    if (const auto trash = TrashFor(info.st_dev, folder, settings)) {
        // a top trash records the path below its top, which only the real path has
        const fs::path restorePath = trash->top.empty() ? original : RealPathOf(folder) / name;
        if (const auto moved = MoveIntoTrash(folder, name, *trash, restorePath)) {
            result.newPath = moved->string();
            result.inTrash = true;
            result.infoPath = (trash->filesPath.parent_path() / "info" /
                               (moved->filename().string() + ".trashinfo"))
                                  .string();
            return result;
        }
    }
    result.newPath = KeepBeside(folder, name, original).string();
    return result;
}

void Discard(const SetAsideFile& file) {
    ::unlink(file.newPath.c_str());
    if (!file.infoPath.empty()) ::unlink(file.infoPath.c_str());
}

bool SameContent(int first, int second) {
    struct stat a {
    }, b{};
    if (::fstat(first, &a) != 0 || ::fstat(second, &b) != 0 || a.st_size != b.st_size) {
        return false;
    }
    std::vector<char> left(kCompareBlock), right(kCompareBlock);
    for (off_t offset = 0; offset < a.st_size;) {
        const auto size = static_cast<std::size_t>(
            std::min<off_t>(static_cast<off_t>(kCompareBlock), a.st_size - offset));
        if (!ReadAt(first, left.data(), size, offset) ||
            !ReadAt(second, right.data(), size, offset) ||
            std::memcmp(left.data(), right.data(), size) != 0) {
            return false;
        }
        offset += static_cast<off_t>(size);
    }
    return true;
}

}  // namespace tarnwick
