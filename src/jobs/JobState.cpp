/*
 * Resets a job's per-run results and overwrites password bytes in place before emptying the
 * string.
 */
#include "jobs/JobState.h"

#include <algorithm>

namespace tarnwick {

void ResetJobState(JobState& job) {
    job.cancelRequested = false;
    job.errors.clear();
    job.currentOutputPath.clear();
    job.notice.clear();
    job.resultPath.clear();
    job.zipPath.clear();
    job.sourceParentPath.clear();
}

void WipePassword(std::string& password) {
    // Writes go through a volatile pointer so the zeroing stores are not dropped before clear().
    volatile char* bytes = password.data();
    for (std::size_t i = 0; i < password.size(); ++i) bytes[i] = '\0';
    password.clear();
}

}  // namespace tarnwick
