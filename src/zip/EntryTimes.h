#pragma once
// An entry's modification time from the most exact field its writer left.

#include <ctime>

#include "zip/ZipDirectory.h"

namespace tarnwick {

// The NTFS times field (0x000A, 100 ns steps, as 7-Zip and Windows tools write it), else the
// extended timestamp (0x5455, Unix seconds, as Info-ZIP zip writes it), else the header's
// MS-DOS time, in 2-second steps and in the writer's local time, which the other two
// fields make unambiguous.
std::time_t ModificationTime(const ZipDirectoryEntry& entry);

}  // namespace tarnwick
