#pragma once
// The engines by a short name ("libarchive", "libunarr"): the job names the engine it chose and
// the engine host, another process, opens it by that name. Each format registers its own engines
// (RegisterRarEngines, RegisterZipEngines), and tests add engines that misbehave.

#include <string>
#include <string_view>

#include "host/Engine.h"

namespace tarnwick {

// Adds or replaces an engine. Call it before main's RunEngineHostIfAsked (a static object's
// constructor will do) so that the host knows the engine too. Returns true.
bool RegisterEngine(std::string name, EngineFactory open);

// Null when no engine has that name.
EngineFactory FindEngine(std::string_view name);

}  // namespace tarnwick
