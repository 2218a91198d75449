#pragma once
// Runs an unpack worker on the input as an archive in a fresh folder, and checks that the run
// posted exactly one final message and wrote nothing outside that folder: the folders above it
// hold only the way down to it, and the temporary folder is empty again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "jobs/JobSink.h"
#include "jobs/JobState.h"

namespace tarnwick::fuzz {

using Worker = void (*)(JobState&, JobSink&);

void RunUnpackInSandbox(Worker worker, const std::string& archiveName, const std::uint8_t* data,
                        std::size_t size);

}  // namespace tarnwick::fuzz
