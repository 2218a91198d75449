#pragma once
// The room one unpack run takes on the destination's file system: its output, and the scratch
// copies a source makes first (output/ScratchSpace.h). What will land there and is not there yet
// is counted against the free space each time something is about to land, so a copy already
// made is never counted again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "output/DiskWriter.h"
#include "output/FreeSpace.h"
#include "output/ScratchSpace.h"

namespace tarnwick {

class RunSpace {
public:
    RunSpace(DiskWriter& writer, FreeSpaceProbe probe, std::int64_t outputBytes)
        : m_writer(writer), m_probe(probe), m_outputBytes(outputBytes) {}

    // The space for a copy of `bytes` bytes: the first copy puts it beside the destination when
    // the output and the copy both fit there, else in the temporary folder. Raises OutputError
    // (NoSpace) when what lands on the destination's file system does not fit; null when no
    // folder can be made.
    ScratchSpace* ScratchFor(std::int64_t bytes);
    // Before the first entry: raises NoSpace when the output does not fit. Counts nothing when
    // a copy has already counted it.
    void CheckOutput();

private:
    // Raises NoSpace when `bytes` do not fit in what the destination's file system offers now.
    void Require(std::int64_t bytes);

    DiskWriter& m_writer;
    FreeSpaceProbe m_probe;
    std::int64_t m_outputBytes;
    bool m_outputCounted = false;
    bool m_scratchOnDestinationDisk = false;
    std::unique_ptr<ScratchSpace> m_scratch;
};

}  // namespace tarnwick
