#pragma once
// The libunarr engine: single RAR 1.5-4.x archives, solid ones included. libunarr knows only
// names and sizes, so links, encryption and names stored without their Unicode form come from
// our own header reader, matched by header offset.

#include <memory>

#include "rar/RarEngine.h"

namespace tarnwick {

// Null when the source's headers do not decode (a broken request).
std::unique_ptr<Engine> OpenLibunarrEngine(const EngineSource& source);

inline constexpr RarEngineKind kLibunarrEngine = {"libunarr",
                                                  {.rar15 = true,
                                                   .rar15Solid = true,
                                                   .rar15OlderMethods = true,
                                                   .rar50 = false,
                                                   .volumeSets = false,
                                                   .holdsWholeArchive = true,
                                                   .dataWithEntry = true}};

}  // namespace tarnwick
