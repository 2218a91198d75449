#pragma once
// The worker thread of a RAR unpack job: unpacks the job's archive into the folder that holds it
// and posts exactly one final message.

#include "jobs/JobSink.h"
#include "jobs/JobState.h"

namespace tarnwick {

void UnpackRarWorker(JobState& job, JobSink& sink);

}  // namespace tarnwick
