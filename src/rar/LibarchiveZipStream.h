#pragma once
// A stream engine: libarchive reading a ZIP stream that the job feeds (VolumeSet::input), one
// local header and its data per entry. It decodes the methods the job's own process leaves to
// the engine host (PPMd). Each NextEntry starts a new stream; the job checks the content's size
// and CRC itself, so libarchive's own CRC check is off.

#include <memory>
#include <string_view>

#include "rar/RarEngine.h"

namespace tarnwick {

// The engine reads nothing but `set.input`; without it, every call answers CannotOpen.
std::unique_ptr<RarEngine> OpenLibarchiveZipStream(const VolumeSet& set);

inline constexpr std::string_view kLibarchiveZipStream = "libarchive-zip-stream";

}  // namespace tarnwick
