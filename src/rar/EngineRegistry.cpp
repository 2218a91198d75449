/*
 * Maps engine names to factories, starting with the built-in engines. Registration and lookup both
 * take the registry's mutex, and registering under an existing name replaces that factory.
 */
#include "rar/EngineRegistry.h"

#include <map>
#include <mutex>

#include "rar/LibarchiveEngine.h"
#include "rar/LibarchiveZipStream.h"
#include "rar/LibunarrEngine.h"

namespace tarnwick {
namespace {

struct Registry {
    std::mutex mutex;
    // The transparent comparator lets FindRarEngine look up a string_view without building a
    // std::string.
    std::map<std::string, RarEngineFactory, std::less<>> engines = {
        {std::string(kLibarchiveEngine.name), OpenLibarchiveEngine},
        {std::string(kLibunarrEngine.name), OpenLibunarrEngine},
        {std::string(kLibarchiveZipStream), OpenLibarchiveZipStream},
    };
};

// Made on first use, so registrations from other files' static objects find it ready.
Registry& TheRegistry() {
    // A function-local static is built on the first call, and that construction is thread-safe.
    static Registry registry;
    return registry;
}

}  // namespace

bool RegisterRarEngine(std::string name, RarEngineFactory open) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.engines[std::move(name)] = open;
    // Returns true in every case.
    return true;
}

RarEngineFactory FindRarEngine(std::string_view name) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.engines.find(name);
    // An unknown name gives nullptr.
    return found == registry.engines.end() ? nullptr : found->second;
}

}  // namespace tarnwick
