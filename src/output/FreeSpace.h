#pragma once
// The one question asked about free space: how many bytes the file system holding a folder
// offers this user. Tests put a file system of any size in its place.

#include <cstdint>
#include <optional>

namespace tarnwick {

// Bytes the file system holding the open `folder` offers this user, or nothing when it cannot
// tell.
using FreeSpaceProbe = std::optional<std::int64_t> (*)(int folder);

// The probe's answer for `folder`; a null probe asks statvfs.
std::optional<std::int64_t> FreeSpaceIn(int folder, FreeSpaceProbe probe);

}  // namespace tarnwick
