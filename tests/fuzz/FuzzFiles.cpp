#include "FuzzFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tarnwick::fuzz {

const std::string& ScratchRoot() {
    static const std::string root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-fuzz-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the scratch folder");
        return pattern;
    }();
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
