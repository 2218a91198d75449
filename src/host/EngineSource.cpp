/*
 * Hands back a new close-on-exec descriptor for volume i: a duplicate of a given one, else an open
 * of its path.
 */
#include <fcntl.h>

#include "host/Engine.h"

namespace tarnwick {

int EngineSource::OpenVolume(std::size_t i) const {
    if (i < descriptors.size()) return ::fcntl(descriptors[i], F_DUPFD_CLOEXEC, 0);
    return ::open(volumes[i].c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace tarnwick
