#pragma once
// The RAR engines we have, and the choice among them by what each can read.

#include "rar/RarEngine.h"
#include "rar/RarHeaderReader.h"

namespace tarnwick {

// Whether an engine with these traits reads the archive whose first volume info describes. A
// RAR 1.5-4.x set suits an engine that reads single archives only, as such a set can be joined.
bool EngineReads(const RarEngineTraits& traits, const RarArchiveInfo& info);

// Adds the RAR engines to the registry (host/EngineRegistry.h); every program that may serve as
// the engine host calls it, with the other formats' own, before RunEngineHostIfAsked. Defined in
// tarnwick_rar_engines (RarEngineRegistration.cpp), which only such programs link.
void RegisterRarEngines();

// The first engine, in order of preference, that reads the archive; null when none does (RAR 1.4).
const RarEngineKind* EngineFor(const RarArchiveInfo& info);

// Whether the set of volumes is joined into one archive for the engine: always for RAR 5.0 (its
// engine misreads a set whose last volume is short), and for RAR 1.5-4.x when the engine reads
// single archives only.
bool NeedsJoinedVolumes(const RarEngineTraits& traits, const RarArchiveInfo& info,
                        const VolumeSet& set);

}  // namespace tarnwick
