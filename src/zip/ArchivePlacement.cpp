#include "zip/ArchivePlacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "output/OutputFailure.h"
#include "output/UniqueFd.h"
#include "text/UiText.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

struct SplitPath {
    std::string folder;
    std::string name;
};

SplitPath Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool HoldsTheSameBytes(int folder, const std::string& older, const std::string& written) {
    const UniqueFd first(::openat(folder, older.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    const UniqueFd second(::openat(folder, written.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return first.Get() >= 0 && second.Get() >= 0 && SameContent(first.Get(), second.Get());
}

// Sets aside what lies at `name`, unless it is the same archive; a folder cannot be replaced.
std::optional<SetAsideFile> SetAsideOlder(int folder, const std::string& name,
                                          const std::string& written, const std::string& target,
                                          const TrashSettings& trash) {
    struct stat older {};
    if (::fstatat(folder, name.c_str(), &older, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot write"), target, errno);
    }
    if (S_ISDIR(older.st_mode))
        throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot write"), target, EISDIR);
    if (S_ISREG(older.st_mode) && HoldsTheSameBytes(folder, name, written)) return std::nullopt;
    try {
        return SetAside(folder, name, target, trash);
    } catch (const OutputError& error) {
        const OutputFailure& failure = error.Failure();
        throw CFileException(failure.Action(), failure.path, failure.Reason());
    }
}

}  // namespace

std::string FreeNameBeside(const std::string& target) {
    const SplitPath parts = Split(target);
    std::string pattern = parts.folder + "/." + parts.name + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot create"), target, errno);
    ::close(fd);
    ::unlink(pattern.c_str());  // libzip makes the file when it writes the archive
    return pattern;
}

std::optional<SetAsideFile> PutInPlace(const std::string& written, const std::string& target,
                                       const TrashSettings& trash) {
    const SplitPath parts = Split(target);
    const std::string writtenName = Split(written).name;
    const UniqueFd folder(::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    try {
        if (folder.Get() < 0)
            throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot write"), target, errno);
        auto setAside = SetAsideOlder(folder.Get(), parts.name, writtenName, target, trash);
        if (::renameat(folder.Get(), writtenName.c_str(), folder.Get(), parts.name.c_str()) != 0) {
            throw CFileException(UI_TEXT_NOOP("FileAction", "Cannot write"), target, errno);
        }
        return setAside;
    } catch (...) {
        ::unlink(written.c_str());
        throw;
    }
}

}  // namespace tarnwick
