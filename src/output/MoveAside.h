#pragma once
// Making way at a name for something new: whatever holds the name is moved out of the way first
// and looked at after, so the thing looked at is the thing moved, whoever else writes there.

#include <optional>
#include <string>

#include "output/Trash.h"
#include "output/WrittenFiles.h"

namespace tarnwick {

// Moves whatever holds `name` in `folder` aside (SetAside). Nothing when the name is free by then
// (another program moved it), or when what was moved proves not worth keeping, and is then removed
// again: a regular file this run wrote (`written`, may be null) or one holding the bytes of the
// open file `newFile` (-1: compare with nothing). Raises OutputError as SetAside does.
std::optional<SetAsideFile> MoveAside(int folder, const std::string& name,
                                      const std::string& fullPath, const TrashSettings& trash,
                                      int newFile, const WrittenFiles* written);

}  // namespace tarnwick
