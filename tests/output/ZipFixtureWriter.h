#pragma once
// Writes small stored ZIP archives made on a Unix host, with the modes, times and links the
// output tests need. Python's zipfile would do as well; in C++ the table test makes every
// format's fixture the same way.

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::testing {

struct ZipFixtureEntry {
    std::string name;
    std::string data;  // a symbolic link's data is its target
    mode_t mode = 0100644;
    std::int64_t modified = 0;  // seconds since the epoch; 0: 1 January 1980
    bool badCrc = false;
};

// Throws std::runtime_error when the file cannot be written.
void WriteZipFixture(const std::string& path, const std::vector<ZipFixtureEntry>& entries);

}  // namespace tarnwick::testing
