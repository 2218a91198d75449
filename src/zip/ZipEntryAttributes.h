#pragma once
// How a file or folder found on disk is described in a new archive: what a Linux zip writes, so
// that unzip, 7-Zip and bsdtar restore its name and permission bits as they were.

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <string_view>

namespace tarnwick {

struct ZipEntryAttributes {
    std::uint8_t host;  // ZIP_OPSYS_UNIX
    // The Unix mode (type and permission bits) in the high 16 bits; the MS-DOS read-only and
    // folder bits in the low ones, for readers that look only there.
    std::uint32_t externalAttributes;
    // ZIP_FL_ENC_UTF_8 for a name libzip accepts as UTF-8 (it sets the UTF-8 flag when the name
    // is not plain ASCII). ZIP_FL_ENC_GUESS for any other name: libzip converts nothing when it
    // writes, so its bytes are stored as the file system has them, without the flag, as
    // Info-ZIP zip does.
    zip_flags_t nameEncoding;
};

// `info` is the item's status; `nameInArchive` the name it is stored under.
ZipEntryAttributes EntryAttributesFor(const struct stat& info, std::string_view nameInArchive);

// True when libzip takes `name` as UTF-8: well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF) holding no control character other than tab, line feed and
// carriage return.
bool IsUtf8Name(std::string_view name);

}  // namespace tarnwick
