#pragma once
// What an entry's "made by" host tells a reader: how its name is encoded, which characters
// separate its folders, and whether its external attributes carry a Unix mode.

#include <sys/types.h>
#include <zip.h>

#include <cstdint>
#include <optional>

namespace tarnwick {

// How libzip should hand out the names of entries from `host`. A Unix host stores its names'
// bytes as the file system had them; they are taken byte for byte, since on Linux those bytes
// are the name, whether or not they are valid UTF-8. Names from MS-DOS and MVS hosts are in the
// OEM code page unless flagged as UTF-8; every other host wrote UTF-8 or its own code page, which
// libzip guesses.
zip_flags_t NameDecodingFor(std::uint8_t host);

// True when a backslash in a name from `host` separates folders: only MS-DOS, OS/2 and Windows
// hosts use it so. In a name from any other host it is an ordinary character of the file name.
bool BackslashSeparatesFolders(std::uint8_t host);

// The Unix mode (type and permission bits) from an entry's external attributes, or nothing
// when `host` is not Unix or the archive left the mode out.
std::optional<mode_t> UnixModeOf(std::uint8_t host, std::uint32_t externalAttributes);

}  // namespace tarnwick
