#pragma once
// The check that stops an archive whose entries share their data: a few kilobytes on disk whose
// central directory points many entries at the same bytes can write gigabytes.

#include "zip/ZipDirectory.h"

namespace tarnwick {

// True when the local header and data of two entries overlap, or when an entry reaches into
// the central directory. Info-ZIP unzip refuses such archives the same way.
bool EntriesOverlap(const ZipDirectory& directory);

}  // namespace tarnwick
