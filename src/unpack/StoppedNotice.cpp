/*
 * Formats the counted singular or plural line that ends a run the disk stopped.
 */
#include "unpack/StoppedNotice.h"

#include <algorithm>
#include <limits>

#include "text/UiText.h"

namespace tarnwick {

std::string StoppedNotice(std::int64_t notUnpacked) {
    // UiTextCount takes an int, so larger counts are shown as the int maximum.
    const auto count =
        static_cast<int>(std::min<std::int64_t>(notUnpacked, std::numeric_limits<int>::max()));
    return UiTextCount("Output", "Unpacking stopped: %n entry was not unpacked.",
                       "Unpacking stopped: %n entries were not unpacked.", count);
}

}  // namespace tarnwick
