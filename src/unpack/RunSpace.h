#pragma once
// The room one unpack run takes on the destination's file system: its output, counted against
// the free space once, before the first entry lands.

#include <cstdint>

#include "output/DiskWriter.h"
#include "output/FreeSpace.h"

namespace tarnwick {

class RunSpace {
public:
    RunSpace(DiskWriter& writer, FreeSpaceProbe probe, std::int64_t outputBytes)
        : m_writer(writer), m_probe(probe), m_outputBytes(outputBytes) {}

    // Output the source found while it started.
    void CountOutput(std::int64_t bytes);
    // Before the first entry: raises OutputError (NoSpace) when the output does not fit.
    void CheckOutput();

private:
    // Raises NoSpace when `bytes` do not fit in what the destination's file system offers now.
    void Require(std::int64_t bytes);

    DiskWriter& m_writer;
    FreeSpaceProbe m_probe;
    std::int64_t m_outputBytes;
};

}  // namespace tarnwick
