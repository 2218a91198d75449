/*
 * Reads an entry's made-by host byte to choose folder separators and to find a Unix mode.
 */
#include "zip/EntryHost.h"

namespace tarnwick {

bool BackslashSeparatesFolders(std::uint8_t host) {
    return host == ZIP_OPSYS_DOS || host == ZIP_OPSYS_OS_2 || host == ZIP_OPSYS_WINDOWS_NTFS ||
           host == ZIP_OPSYS_VFAT;
}

std::optional<mode_t> UnixModeOf(std::uint8_t host, std::uint32_t externalAttributes) {
    // The mode is the high 16 bits of the attributes.
    const auto mode = static_cast<mode_t>(externalAttributes >> 16);
    if (host != ZIP_OPSYS_UNIX || mode == 0) return std::nullopt;
    return mode;
}

}  // namespace tarnwick
