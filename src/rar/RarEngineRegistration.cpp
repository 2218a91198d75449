// The RAR engines' openers, by the names the driver knows them by (RarEngines.h). Linked only
// into programs that serve as the engine host, so the GUI maps none of the engines' libraries.
#include <string>

#include "host/EngineRegistry.h"
#include "rar/LibarchiveEngine.h"
#include "rar/LibunarrEngine.h"
#include "rar/Rar29Engine.h"
#include "rar/RarEngines.h"

namespace tarnwick {
namespace {

struct EngineOpener {
    const RarEngineKind& kind;
    EngineFactory open;
};
const EngineOpener kOpeners[] = {{kRar29Engine, OpenRar29Engine},
                                 {kLibunarrEngine, OpenLibunarrEngine},
                                 {kLibarchiveEngine, OpenLibarchiveEngine}};

}  // namespace

void RegisterRarEngines() {
    for (const EngineOpener& opener : kOpeners) {
        RegisterEngine(std::string(opener.kind.name), opener.open);
    }
}

}  // namespace tarnwick
