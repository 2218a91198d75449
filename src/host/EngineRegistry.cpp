#include "host/EngineRegistry.h"

#include <map>
#include <mutex>

namespace tarnwick {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, EngineFactory, std::less<>> engines;
};

// Made on first use, so registrations from other files' static objects find it ready.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

bool RegisterEngine(std::string name, EngineFactory open) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.engines[std::move(name)] = open;
    return true;
}

EngineFactory FindEngine(std::string_view name) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.engines.find(name);
    return found == registry.engines.end() ? nullptr : found->second;
}

}  // namespace tarnwick
