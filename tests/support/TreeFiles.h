#pragma once
// Files and whole trees written and read back for comparison.

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace tarnwick::testing {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Every regular file below `root` (links not followed), by its path relative to `root`.
inline std::map<std::string, std::string> FilesBelow(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file() && !item.is_symlink()) {
            files[fs::relative(item.path(), root).string()] = ReadFile(item.path());
        }
    }
    return files;
}

// Everything below `root` (links not followed), by its path relative to `root`: a file's bytes,
// "link to TARGET" for a symbolic link, "folder" for a folder. Empty when `root` is not there.
inline std::map<std::string, std::string> TreeBelow(const fs::path& root) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) return tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // lexically: fs::relative would follow a link to its target
        const std::string name = item.path().lexically_relative(root).string();
        if (item.is_symlink()) {
            tree[name] = "link to " + fs::read_symlink(item.path()).string();
        } else if (item.is_directory()) {
            tree[name] = "folder";
        } else {
            tree[name] = ReadFile(item.path());
        }
    }
    return tree;
}

// Every item directly in `folder`, of any kind.
inline std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.insert(item.path().filename().string());
    }
    return names;
}

}  // namespace tarnwick::testing
