#pragma once
// Our own engine for RAR 1.5-4.x archives whose entries are stored or compressed with RAR 2.9's
// method (versions 29 and 36), solid ones included: it walks the header reader's entries and
// decodes each entry's packed data as the job asks for it (decode/Rar29Decoder.h), reading the
// archive through the source's bytes on demand, so a joined set's later volumes are read only
// when their entries come. Archives with older methods go to libunarr.

#include <memory>

#include "rar/RarEngine.h"

namespace tarnwick {

// Null when the source's headers do not decode (a broken request).
std::unique_ptr<Engine> OpenRar29Engine(const EngineSource& source);

inline constexpr RarEngineKind kRar29Engine = {"rar29",
                                               {.rar15 = true,
                                                .rar15Solid = true,
                                                .rar15OlderMethods = false,
                                                .rar50 = false,
                                                .volumeSets = false,
                                                .dataWithEntry = true}};

}  // namespace tarnwick
