#pragma once
// The line a job ends with when the disk stopped its run (full, read-only, failing) after the
// failure's own text, so that a person knows the rest of the archive is not there:
// "Unpacking stopped: 948 entries were not unpacked."

#include <cstdint>
#include <string>

namespace tarnwick {

// `notUnpacked`: the archive's entries other than folders that are not in place.
std::string StoppedNotice(std::int64_t notUnpacked);

}  // namespace tarnwick
