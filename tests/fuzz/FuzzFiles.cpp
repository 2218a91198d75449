#include "FuzzFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace tarnwick::fuzz {

namespace {

constexpr std::string_view kScratchPrefix = "tarnwick-fuzz-";
bool g_scratchMade = false;  // ScratchRoot has made the folder

void RemoveFolder(const std::filesystem::path& folder) {
    EmptyFolder(folder.string());
    std::error_code error;
    std::filesystem::remove(folder, error);
}

// The scratch folder's name holds its process's id, so a later process can tell which folders
// were left by processes that ended without their exit handlers (a crash, libFuzzer's _Exit).
std::string ScratchPattern() {
    return kScratchPrefix.data() + std::to_string(getpid()) + "-XXXXXX";
}

void RemoveFoldersOfEndedProcesses(const std::filesystem::path& temp) {
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(temp, error)) {
        const std::string name = item.path().filename().string();
        if (!name.starts_with(kScratchPrefix)) continue;
        const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + kScratchPrefix.size()));
        if (owner <= 0 || (kill(owner, 0) != 0 && errno == ESRCH)) RemoveFolder(item.path());
    }
}

// The first name in the open folder other than "." and "..", if any.
std::optional<std::string> FirstNameIn(int folder) {
    DIR* listing = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr) return std::nullopt;
    ::rewinddir(listing);
    std::optional<std::string> first;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            first = std::string(name);
            break;
        }
    }
    ::closedir(listing);
    return first;
}

}  // namespace

const std::string& ScratchRoot() {
    // never destroyed: the exit handler below still needs it after static destructors ran
    static const std::string& root = *new std::string([] {
        const auto temp = std::filesystem::temp_directory_path();
        RemoveFoldersOfEndedProcesses(temp);
        std::string pattern = temp / ScratchPattern();
        if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch folder");
        g_scratchMade = true;
        std::atexit([] { RemoveFolder(ScratchRoot()); });
        return pattern;
    }());
    return root;
}

const std::string& PrivateTemp() {
    static const std::string temp = [] {
        const std::string folder = ScratchFolder("tmp");
        setenv("TMPDIR", folder.c_str(), 1);
        return folder;
    }();
    return temp;
}

std::string ScratchFolder(const std::string& name) {
    const std::string folder = ScratchRoot() + "/" + name;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) Fail("cannot make " + folder);
    return folder;
}

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write " + path);
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void EmptyFolder(const std::string& folder) {
    const int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0) return;
    // Walks down and back up by descriptors ("..") with a stack of names, so neither the paths
    // nor the descriptors held grow with the depth: an archive may nest folders deeper than
    // PATH_MAX, which the unpack run makes one level at a time.
    std::vector<std::string> below;  // the names from `folder` down to `current`
    int current = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    while (current >= 0) {
        const std::optional<std::string> name = FirstNameIn(current);
        if (!name) {
            if (below.empty()) break;
            const int parent = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            current = parent;
            if (current >= 0 && ::unlinkat(current, below.back().c_str(), AT_REMOVEDIR) != 0) break;
            below.pop_back();
            continue;
        }
        struct stat status {};
        if (::fstatat(current, name->c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) break;
        if (!S_ISDIR(status.st_mode)) {
            if (::unlinkat(current, name->c_str(), 0) != 0) break;
            continue;
        }
        // folders may have come out read-only or without search permission
        ::fchmodat(current, name->c_str(), 0700, 0);
        const int next =
            ::openat(current, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) break;
        ::close(current);
        current = next;
        below.push_back(*name);
    }
    if (current >= 0) ::close(current);
    ::close(root);
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    // abort runs no exit handler: the scratch folder goes now
    if (g_scratchMade) RemoveFolder(ScratchRoot());
    std::abort();
}

}  // namespace tarnwick::fuzz
