#include "rar/RarEngines.h"

#include <algorithm>

#include "rar/LibarchiveEngine.h"
#include "rar/LibunarrEngine.h"
#include "rar/Rar29Engine.h"

namespace tarnwick {
namespace {

// Our own decoder first: it streams the archive and reads RAR 2.9's method right where both
// libraries miss; libunarr for the older methods.
constexpr const RarEngineKind* kEngines[] = {&kRar29Engine, &kLibunarrEngine, &kLibarchiveEngine};

// An entry compressed with a method before RAR 2.9's.
bool UsesOlderMethod(const RarEntryHeader& entry) {
    return entry.kind != EntryKind::Folder && entry.method != rar3::kStoredMethod &&
           entry.version < rar3::kRar29Version;
}

}  // namespace

bool EngineReads(const RarEngineTraits& traits, const RarArchiveInfo& info) {
    switch (info.format) {
        case RarFormat::Rar15:
            return traits.rar15 && (traits.rar15Solid || !info.solid) &&
                   (traits.rar15OlderMethods ||
                    std::none_of(info.entries.begin(), info.entries.end(), UsesOlderMethod));
        case RarFormat::Rar50:
            return traits.rar50 && (traits.volumeSets || !info.volume);
        case RarFormat::Rar14:
        case RarFormat::None:
            return false;
    }
    return false;
}

const RarEngineKind* EngineFor(const RarArchiveInfo& info) {
    for (const RarEngineKind* engine : kEngines) {
        if (EngineReads(engine->traits, info)) return engine;
    }
    return nullptr;
}

bool NeedsJoinedVolumes(const RarEngineTraits& traits, const RarArchiveInfo& info,
                        const VolumeSet& set) {
    const bool isSet = info.volume || set.volumes.size() > 1;
    return isSet && (!traits.volumeSets || info.format == RarFormat::Rar50);
}

}  // namespace tarnwick
