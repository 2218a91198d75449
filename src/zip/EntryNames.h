#pragma once
// The names of an archive's entries as UTF-8, decoded the way their writers meant them.

#include <optional>
#include <string>
#include <vector>

#include "zip/ZipDirectory.h"

namespace tarnwick {

// An entry's name is taken, first that applies:
// - from its Info-ZIP Unicode path field (0x7075), when the field's checksum matches the stored
//   name; a field whose checksum does not match is stale and ignored;
// - as UTF-8 when the entry is flagged so;
// - as UTF-8 when it is well-formed UTF-8 and its host is not MS-DOS or Windows, whose writers
//   use the OEM code page;
// - in the legacy code page detected from all remaining non-ASCII names together
//   (text/CodePageDetector.h); when the detection is not confident, a Unix-made name keeps its
//   bytes (on Linux they are the name) and any other is read as CP437.
// The legacy code page of the entries whose names need one, judged from all of them together;
// nothing when none does or the detection is not confident.
std::optional<std::string> DetectNamesCodePage(const std::vector<ZipDirectoryEntry>& entries);

// One entry's name, `codePage` being what DetectNamesCodePage found for its archive.
std::string DecodeEntryName(const ZipDirectoryEntry& entry,
                            const std::optional<std::string>& codePage);

}  // namespace tarnwick
