#pragma once
// Unpacks the ZIP archive sourcePath into the folder that holds it, on the job's worker thread.

#include "jobs/JobSink.h"
#include "jobs/JobState.h"
#include "unpack/UnpackRun.h"

namespace tarnwick {

// Ends by posting UWM_JOB_DONE, or UWM_NEED_PASSWORD when an encrypted entry has no password or
// a password that fails the archive's check; then the run leaves no error text.
void UnpackZipWorker(JobState& job, JobSink& sink);
// The same with the unpack run's output settings of the caller's choice.
void UnpackZipWorkerWithOutput(JobState& job, JobSink& sink, const OutputSettings& output);

}  // namespace tarnwick
