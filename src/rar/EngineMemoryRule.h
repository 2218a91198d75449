#pragma once
// How much memory an engine host may take for one RAR archive: what a valid archive legitimately
// needs, from what its headers declare, and no more. The host's address space is limited to
// what it holds when it starts plus this allowance:
//   64 MiB for the library's own state and buffers (kEngineLibraryMemory, host/EngineMemory.h)
// + twice the largest dictionary any entry declares (the window and the filters' output)
// + 256 MiB when an entry uses the RAR 2.9 method, whose PPMd blocks declare their model size
//   (1 to 256 MiB) inside the compressed stream, block by block, out of the headers' sight
// + the archive's size when the engine reads the whole archive into memory.

#include <cstdint>

#include "rar/RarHeaderReader.h"

namespace tarnwick {

struct EngineMemoryDemand {
    std::int64_t largestDictionary = 0;
    bool ppmdModel = false;
    std::int64_t wholeArchiveBytes = 0;
};

// Adds what one volume's entries declare.
void AddDemandOf(const RarArchiveInfo& volume, EngineMemoryDemand& demand);

std::uint64_t EngineMemoryAllowance(const EngineMemoryDemand& demand);

}  // namespace tarnwick
