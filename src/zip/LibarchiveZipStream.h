#pragma once
// A stream engine: libarchive reading a ZIP stream that the job feeds (EngineSource::input), one
// local header and its data per entry. It decodes the methods the job's own process leaves to
// the engine host (PPMd). Each NextEntry starts a new stream; the job checks the content's size
// and CRC itself, so libarchive's own CRC check is off.

#include <memory>
#include <string_view>

#include "host/Engine.h"

namespace tarnwick {

// The engine reads nothing but `source.input`; without it, every call answers CannotOpen.
std::unique_ptr<Engine> OpenLibarchiveZipStream(const EngineSource& source);

inline constexpr std::string_view kLibarchiveZipStream = "libarchive-zip-stream";

// Adds ZIP's engines to the registry; every program that may serve as the engine host calls it
// (with the other formats' own) before RunEngineHostIfAsked. This and OpenLibarchiveZipStream are
// in tarnwick_zip_engines, which only such programs link; the job side needs the name alone.
void RegisterZipEngines();

}  // namespace tarnwick
