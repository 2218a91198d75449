#include "unpack/StoppedNotice.h"

namespace tarnwick {

std::string StoppedNotice(std::int64_t notUnpacked) {
    return "Unpacking stopped: " + std::to_string(notUnpacked) +
           (notUnpacked == 1 ? " entry was not unpacked." : " entries were not unpacked.");
}

}  // namespace tarnwick
