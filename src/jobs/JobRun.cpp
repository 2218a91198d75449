/*
 * Creates the job record on the heap and starts its worker right away.
 */
#include "jobs/JobRun.h"

#include "jobs/PathRules.h"

namespace tarnwick {

std::unique_ptr<JobRun> StartUnpackEarly(const std::string& path, const JobWorkers& workers) {
    const std::string ext = ExtensionOf(path);
    if (ext != "zip" && ext != "rar") return nullptr;
    auto run = std::make_unique<JobRun>();
    run->job.sourcePath = path;
    run->job.interactive = false;
    run->job.createZip = false;
    ResetJobState(run->job);
    const JobWorker& worker = ext == "zip" ? workers.unpackZip : workers.unpackRar;
    // The lambda keeps a reference to the heap JobRun, whose address stays put when the unique_ptr
    // is returned, and copies the worker, so the JobWorkers need not outlive the run.
    JobRun& started = *run;
    started.worker.Start([&started, worker] { worker(started.job, started.sink); });
    return run;
}

}  // namespace tarnwick
