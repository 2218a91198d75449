#pragma once
// One job's record, the sink its worker reports to and its worker thread, kept together so that
// a job can start before its work window exists and the window can take it over: a double-click
// starts unpacking while the program is still making its windows.

#include <memory>
#include <string>

#include "jobs/JobServices.h"
#include "jobs/JobState.h"
#include "jobs/ProgressGate.h"
#include "jobs/QueuedJobSink.h"
#include "jobs/WorkerThread.h"

namespace tarnwick {

struct JobRun {
    JobState job;
    ProgressGate gate;
    QueuedJobSink sink{job, gate};  // holds what the worker reports until a window attaches
    WorkerThread worker;            // declared last, so it is joined before the rest goes
};

// Starts unpacking `path` as a command-line job (not interactive) with the worker its extension
// picks, as the work window would; null for a path the work window would refuse ("Wrong type of
// file"), which is then left to the window.
std::unique_ptr<JobRun> StartUnpackEarly(const std::string& path, const JobWorkers& workers);

}  // namespace tarnwick
