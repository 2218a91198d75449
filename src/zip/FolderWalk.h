#pragma once
// Lists the files below a folder for packing.

#include <functional>
#include <string>

namespace tarnwick {

// Calls `visit` with the path of every file below `folder`, breadth first: a folder's files in
// the order the file system lists them, while its subfolders are queued in the same order and
// entered afterwards. Hidden files and names without a dot are files like any other. A symbolic
// link to a file counts as that file; a link to a folder is never followed, so the walk can
// neither loop nor leave the folder. Devices, sockets and pipes are left out: reading them would
// not end. A folder that cannot be listed raises CFileException.
void VisitFilesBreadthFirst(const std::string& folder,
                            const std::function<void(const std::string& path)>& visit);

}  // namespace tarnwick
