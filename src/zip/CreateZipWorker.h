#pragma once
// Packs the file or folder sourcePath into a new ZIP archive beside it, on the job's worker
// thread.

#include "jobs/JobSink.h"
#include "jobs/JobState.h"

namespace tarnwick {

// Names the archive into zipPath before anything is written; ends by posting UWM_JOB_DONE.
void CreateZipWorker(JobState& job, JobSink& sink);

}  // namespace tarnwick
