#pragma once
// The benchmark's modes: each names one worker and how a job for it is set up from the input
// path. A new engine adds one row to the table in BenchModes.cpp.

#include <span>
#include <string>

#include "jobs/JobSink.h"
#include "jobs/JobState.h"

namespace tarnwick::bench {

struct BenchMode {
    const char* name;
    const char* input;  // what the input path must name, for the usage text
    // Fills the job's inputs as the work window would before it starts the worker.
    void (*prepare)(JobState& job, const std::string& inputPath);
    void (*worker)(JobState& job, JobSink& sink);
};

std::span<const BenchMode> BenchModes();

}  // namespace tarnwick::bench
