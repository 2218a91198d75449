#pragma once
// The worker thread of a RAR unpack job: unpacks the job's archive into the folder that holds it
// and posts exactly one final message.

#include "jobs/JobSink.h"
#include "jobs/JobState.h"
#include "rar/UnrarDriver.h"

namespace tarnwick {

void UnpackRarWorker(JobState& job, JobSink& sink);
// The same with driver settings of the caller's choice (tests; the fuzz target runs the
// engines in its own process).
void UnpackRarWorkerWithSettings(JobState& job, JobSink& sink, const DriverSettings& settings);

}  // namespace tarnwick
