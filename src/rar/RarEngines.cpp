#include "rar/RarEngines.h"

#include "host/EngineRegistry.h"
#include "rar/LibarchiveEngine.h"
#include "rar/LibunarrEngine.h"

namespace tarnwick {
namespace {

// libunarr first: it reads every RAR 1.5-4.x stream, solid ones included.
constexpr const RarEngineKind* kEngines[] = {&kLibunarrEngine, &kLibarchiveEngine};

struct EngineOpener {
    const RarEngineKind& kind;
    EngineFactory open;
};
const EngineOpener kOpeners[] = {{kLibunarrEngine, OpenLibunarrEngine},
                                 {kLibarchiveEngine, OpenLibarchiveEngine}};

}  // namespace

bool EngineReads(const RarEngineTraits& traits, const RarArchiveInfo& info) {
    switch (info.format) {
        case RarFormat::Rar15:
            return traits.rar15 && (traits.rar15Solid || !info.solid);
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

void RegisterRarEngines() {
    for (const EngineOpener& opener : kOpeners) {
        RegisterEngine(std::string(opener.kind.name), opener.open);
    }
}

bool NeedsJoinedVolumes(const RarEngineTraits& traits, const RarArchiveInfo& info,
                        const VolumeSet& set) {
    return !traits.volumeSets && (info.volume || set.volumes.size() > 1);
}

}  // namespace tarnwick
