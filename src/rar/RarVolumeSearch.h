#pragma once
// Finding a RAR set's volumes on disk: the first volume for any volume of a set, and the volumes
// in order from the first, by the names each scheme gives them (RarVolumeNames.h) and by what
// their headers say. Headers are read through the caller's reader, so that a run reads each
// volume's once.

#include <atomic>
#include <functional>
#include <string>

#include "rar/RarEngine.h"
#include "rar/RarHeaderReader.h"

namespace tarnwick {

using HeadersReader = std::function<RarArchiveInfo(const std::string& path)>;

// The first volume of the set `archive` belongs to; archive itself when it is none's later
// volume. `info`: archive's headers.
std::string FirstVolumeOf(const std::string& archive, RarArchiveInfo info,
                          const HeadersReader& headers);

struct CollectedVolumes {
    VolumeSet set;        // the volumes found, first first, each with its headers
    std::string missing;  // the volume the chain needed and did not find; empty when complete
};
// The volumes from `first` on, as far as the chain goes (a cancel ends it early).
CollectedVolumes CollectVolumeSet(const std::string& first, const HeadersReader& headers,
                                  const std::atomic<bool>& cancel);

}  // namespace tarnwick
