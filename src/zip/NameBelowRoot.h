#pragma once
// How an item added to a new archive is named.

#include <string>

namespace tarnwick {

// `path` below the folder `root` (no trailing separator), without a leading separator: the
// name the item is stored under. A path outside `root` keeps its own, less its leading '/'.
std::string NameBelowRoot(const std::string& root, const std::string& path);

}  // namespace tarnwick
