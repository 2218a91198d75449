#include "app/EngineWorkers.h"

namespace tarnwick {

namespace {

// Stands in for an engine until the ZIP and RAR engines are linked in; this file is then
// replaced by one that returns UnpackZipWorker, UnpackRarWorker and CreateZipWorker.
void NotAvailable(JobState& job, JobSink& sink) {
    job.errors.push_back("This kind of job is not available in this build");
    sink.Post(UWM_JOB_DONE);
}

}  // namespace

JobWorkers EngineWorkers() {
    return {NotAvailable, NotAvailable, NotAvailable};
}

}  // namespace tarnwick
