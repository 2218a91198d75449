#pragma once
// The RAR engines we have, and the choice among them by what each can read.

#include "rar/RarEngine.h"
#include "rar/RarHeaderReader.h"

namespace tarnwick {

// Whether an engine with these traits reads the archive whose first volume info describes. A
// RAR 1.5-4.x set suits an engine that reads single archives only, as such a set can be joined.
bool EngineReads(const RarEngineTraits& traits, const RarArchiveInfo& info);

// Adds the RAR engines to the registry (host/EngineRegistry.h); every program that may serve as
// the engine host calls it, with the other formats' own, before RunEngineHostIfAsked.
void RegisterRarEngines();

// The first engine, in order of preference, that reads the archive; null when none does (RAR 1.4).
const RarEngineKind* EngineFor(const RarArchiveInfo& info);

// Whether the engine needs the set of volumes joined into one archive before it can read it.
bool NeedsJoinedVolumes(const RarEngineTraits& traits, const RarArchiveInfo& info,
                        const VolumeSet& set);

}  // namespace tarnwick
