#pragma once
// The libarchive engine: RAR 5.0 (solid too), RAR 2.9-4.x non-solid, and volume sets, read
// through our own callbacks so the archive may start inside a self-extracting module and the
// volume in use is always known.

#include <memory>

#include "rar/RarEngine.h"

namespace tarnwick {

std::unique_ptr<RarEngine> OpenLibarchiveEngine(const VolumeSet& set);

}  // namespace tarnwick
