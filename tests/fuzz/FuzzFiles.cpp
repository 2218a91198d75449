#include "FuzzFiles.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace tarnwick::fuzz {

namespace {

constexpr std::string_view kScratchPrefix = "tarnwick-fuzz-";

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

}  // namespace

const std::string& ScratchRoot() {
    // never destroyed: the exit handler below still needs it after static destructors ran
    static const std::string& root = *new std::string([] {
        const auto temp = std::filesystem::temp_directory_path();
        RemoveFoldersOfEndedProcesses(temp);
        std::string pattern = temp / ScratchPattern();
        if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch folder");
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
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // Entries may have come out read-only or without search permission.
        std::filesystem::permissions(
            entry.path(), std::filesystem::perms::owner_all,
            std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, error);
        if (std::filesystem::is_directory(entry.symlink_status())) EmptyFolder(entry.path());
        std::filesystem::remove(entry.path(), error);
    }
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

}  // namespace tarnwick::fuzz
