/*
 * Folds each volume's entries into one demand: the largest declared dictionary, and whether any
 * non-folder entry uses the RAR 2.9 method. It then sums the allowance in unsigned 64-bit
 * arithmetic.
 */
#include "rar/EngineMemoryRule.h"

#include <algorithm>

#include "host/EngineMemory.h"

namespace tarnwick {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kLargestPpmdModel = 256 * kMiB;

}  // namespace

void AddDemandOf(const RarArchiveInfo& volume, EngineMemoryDemand& demand) {
    for (const auto& entry : volume.entries) {
        demand.largestDictionary = std::max(demand.largestDictionary, entry.dictionarySize);
        if (entry.kind != EntryKind::Folder && rar3::IsRar29Version(entry.version)) {
            demand.ppmdModel = true;
        }
    }
}

std::uint64_t EngineMemoryAllowance(const EngineMemoryDemand& demand) {
    // Example: with a 32 MiB dictionary, the PPMd flag set and no whole-archive read, the sum is
    // 64 + 64 + 256 = 384 MiB.
    return kEngineLibraryMemory + 2 * static_cast<std::uint64_t>(demand.largestDictionary) +
           (demand.ppmdModel ? kLargestPpmdModel : 0) +
           static_cast<std::uint64_t>(demand.wholeArchiveBytes);
}

}  // namespace tarnwick
