#pragma once
// What an entry's "made by" host tells a reader: which characters
// separate its folders, and whether its external attributes carry a Unix mode.

#include <sys/types.h>
#include <zip.h>

#include <cstdint>
#include <optional>

namespace tarnwick {

// True when a backslash in a name from `host` separates folders: only MS-DOS, OS/2 and Windows
// hosts use it so. In a name from any other host it is an ordinary character of the file name.
bool BackslashSeparatesFolders(std::uint8_t host);

// The Unix mode (type and permission bits) from an entry's external attributes, or nothing
// when `host` is not Unix or the archive left the mode out.
std::optional<mode_t> UnixModeOf(std::uint8_t host, std::uint32_t externalAttributes);

}  // namespace tarnwick
