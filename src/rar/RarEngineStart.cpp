/*
 * Starts a RAR engine either inside this process, through the factory registered under the kind's
 * name, or as a separate engine host process watched for cancel, stalls and memory. For the child
 * process, MemoryAllowanceFor builds one EngineMemoryDemand from every volume's headers, adds each
 * volume's size when the engine holds the whole archive, and EngineMemoryAllowance turns that
 * demand into the limit.
 */
#include "rar/RarEngineStart.h"

#include <algorithm>
#include <optional>

#include "host/EngineProcess.h"
#include "host/EngineRegistry.h"
#include "rar/EngineMemoryRule.h"

namespace tarnwick {
namespace {

// What the source's headers say its engine needs, and the archive itself when the engine reads it
// into memory.
std::uint64_t MemoryAllowanceFor(const EngineSource& source, const RarEngineTraits& traits) {
    EngineMemoryDemand demand;
    const std::optional<VolumeSet> set = VolumeSetOf(source);
    // When VolumeSetOf gives no set, the loop never runs and the allowance comes from an empty
    // demand.
    for (std::size_t i = 0; set && i < set->headers.size(); ++i) {
        AddDemandOf(set->headers[i], demand);
        if (traits.holdsWholeArchive) {
            // A negative volume size counts as zero, so it can never shrink the demand.
            demand.wholeArchiveBytes += std::max<std::int64_t>(source.bytes->VolumeSize(i), 0);
        }
    }
    return EngineMemoryAllowance(demand);
}

}  // namespace

std::unique_ptr<Engine> StartRarEngine(const RarEngineKind& kind, EngineSource source,
                                       EngineIsolation isolation,
                                       std::chrono::milliseconds stallLimit,
                                       const std::atomic<bool>& cancel) {
    if (isolation == EngineIsolation::InProcess) {
        const EngineFactory open = FindEngine(kind.name);
        // Null when no factory is registered under the kind's name.
        return open ? open(source) : nullptr;
    }
    const std::uint64_t allowance = MemoryAllowanceFor(source, kind.traits);
    // Engines whose traits send data with each entry get small entries' data up front; others
    // fetch data only on request.
    const auto entryData = kind.traits.dataWithEntry ? EngineProcess::EntryData::WithSmallEntries
                                                     : EngineProcess::EntryData::OnRequest;
    return std::make_unique<EngineProcess>(std::string(kind.name), std::move(source), allowance,
                                           cancel, stallLimit, entryData);
}

}  // namespace tarnwick
