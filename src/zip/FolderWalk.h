#pragma once
// Lists what lies below a folder for packing.

#include <sys/stat.h>

#include <functional>
#include <string>

namespace tarnwick {

// `info` describes the item itself (lstat): a symbolic link as a link, never its target.
using ItemVisitor = std::function<void(const std::string& path, const struct stat& info)>;

// Calls `visit` for every item below `folder`, breadth first: each subfolder as the walk enters
// it, ahead of its own items; then that folder's items in the order the file system lists them,
// while its subfolders are queued in the same order. Files, links, pipes, sockets and devices are
// all visited; the caller decides what becomes of each. A symbolic link is never followed, so the
// walk can neither loop nor leave the folder; `folder` itself may be reached through one. A folder
// that cannot be listed, or that was replaced by a link since it was listed, raises
// CFileException.
void VisitBreadthFirst(const std::string& folder, const ItemVisitor& visit);

}  // namespace tarnwick
