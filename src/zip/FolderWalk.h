#pragma once
// Lists the files below a folder for packing.

#include <sys/stat.h>

#include <functional>
#include <string>

namespace tarnwick {

using FileVisitor = std::function<void(const std::string& path, const struct stat& info)>;

// Calls `visit` with the path and status of every file below `folder`, breadth first: a folder's
// files in the order the file system lists them, while its subfolders are queued in the same order
// and entered afterwards. Hidden files and names without a dot are files like any other. A symbolic
// link to a file counts as that file; a link to a folder is never followed, so the walk can
// neither loop nor leave the folder. Devices, sockets and pipes are left out: reading them would
// not end. A folder that cannot be listed raises CFileException.
void VisitFilesBreadthFirst(const std::string& folder, const FileVisitor& visit);

}  // namespace tarnwick
