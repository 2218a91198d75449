#pragma once
// The libarchive engine: RAR 5.0 (solid too), RAR 2.9-4.x non-solid, and volume sets, read
// through our own callbacks so the archive may start inside a self-extracting module and the
// volume in use is always known. libarchive decodes some RAR 2.9-4.x streams wrongly, so it claims
// none of that format: libunarr reads them.

#include <memory>

#include "rar/RarEngine.h"

namespace tarnwick {

// Null when the source's headers do not decode (a broken request).
std::unique_ptr<Engine> OpenLibarchiveEngine(const EngineSource& source);

inline constexpr RarEngineKind kLibarchiveEngine = {
    "libarchive", {.rar15 = false, .rar15Solid = false, .rar50 = true, .volumeSets = true}};

}  // namespace tarnwick
