/*
 * Answers free-space questions through a replaceable probe, falling back to fstatvfs on the open
 * folder.
 */
#include "output/FreeSpace.h"

#include <sys/statvfs.h>

namespace tarnwick {
namespace {

std::optional<std::int64_t> StatvfsFreeSpace(int folder) {
    struct statvfs status {};
    if (::fstatvfs(folder, &status) != 0) return std::nullopt;
    // Multiplied in 128 bits so it cannot overflow, then clamped to INT64_MAX.
    const auto bytes = static_cast<unsigned __int128>(status.f_bavail) * status.f_frsize;
    return bytes > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

}  // namespace

std::optional<std::int64_t> FreeSpaceIn(int folder, FreeSpaceProbe probe) {
    return (probe ? probe : StatvfsFreeSpace)(folder);
}

}  // namespace tarnwick
