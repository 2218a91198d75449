#pragma once
// Names that RAR 1.5-4.x stored without their Unicode form: in the code page of the system that
// made the archive, which the archive does not name.

#include <vector>

#include "rar/RarHeaderReader.h"

namespace tarnwick {

// Turns every name stored without a Unicode form, and not already UTF-8 (as RAR on Linux stores
// them), into UTF-8. One archive comes from one system, so those names are judged together:
// in the code page detected from all of them (text/CodePageDetector.h), else in CP437, the
// DOS code page RAR used when no other was known. Backslashes become '/' only after decoding,
// since a second byte of a CP932 character may be one.
void DecodeLegacyNames(std::vector<RarEntryHeader>& entries);

}  // namespace tarnwick
