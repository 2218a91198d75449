#include "rar/EngineMemoryRule.h"

#include <algorithm>

#include "host/EngineMemory.h"

namespace tarnwick {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kLargestPpmdModel = 256 * kMiB;
constexpr unsigned kRar29Method = 29;
constexpr unsigned kRar36Method = 36;  // RAR 2.9's method, as written by RAR 3.6 and later

}  // namespace

void AddDemandOf(const RarArchiveInfo& volume, EngineMemoryDemand& demand) {
    for (const auto& entry : volume.entries) {
        demand.largestDictionary = std::max(demand.largestDictionary, entry.dictionarySize);
        if (entry.kind != EntryKind::Folder &&
            (entry.version == kRar29Method || entry.version == kRar36Method)) {
            demand.ppmdModel = true;
        }
    }
}

std::uint64_t EngineMemoryAllowance(const EngineMemoryDemand& demand) {
    return kEngineLibraryMemory + 2 * static_cast<std::uint64_t>(demand.largestDictionary) +
           (demand.ppmdModel ? kLargestPpmdModel : 0) +
           static_cast<std::uint64_t>(demand.wholeArchiveBytes);
}

}  // namespace tarnwick
