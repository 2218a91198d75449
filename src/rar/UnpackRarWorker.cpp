/*
 * Runs one RAR unpack job on the worker thread through a CUnrarDriver and maps its exit code to
 * the single final message posted to the sink.
 */
#include "rar/UnpackRarWorker.h"

#include "jobs/PathRules.h"

namespace tarnwick {

void UnpackRarWorker(JobState& job, JobSink& sink) {
    UnpackRarWorkerWithSettings(job, sink, {});
}

void UnpackRarWorkerWithSettings(JobState& job, JobSink& sink, const DriverSettings& settings) {
    if (job.sourcePath.empty()) {
        sink.Post(UWM_JOB_DONE);
        return;
    }
    RarExitCode code = RarExitCode::Success;
    {
        CUnrarDriver driver(job, sink, settings);
        job.bytesDone = 0;
        job.totalBytes = 0;
        const std::string source = job.sourcePath;
        code = driver.Run(source, FolderOf(source), job.password);
    }
    // Only the password codes choose the message; success or failure is read from the errors.
    if (code == RarExitCode::PasswordNeeded) {
        sink.Post(UWM_NEED_PASSWORD);
    } else if (code == RarExitCode::WrongPassword) {
        sink.Post(UWM_WRONG_PASSWORD);
    } else {
        sink.Post(UWM_JOB_DONE);
    }
}

}  // namespace tarnwick
