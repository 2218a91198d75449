/*
 * Cuts `root` from the front of `path` only where a separator follows it, then drops all leading
 * '/' characters.
 */
#include "zip/NameBelowRoot.h"

namespace tarnwick {

std::string NameBelowRoot(const std::string& root, const std::string& path) {
    std::string name = path;
    // With root "/a/b", "/a/b/c" gives "c" but "/a/bc" gives "a/bc".
    if (!root.empty() && name.compare(0, root.size(), root) == 0 && name.size() > root.size() &&
        name[root.size()] == '/') {
        name.erase(0, root.size());
    }
    const std::size_t start = name.find_first_not_of('/');
    return start == std::string::npos ? std::string() : name.substr(start);
}

}  // namespace tarnwick
