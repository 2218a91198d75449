#pragma once
// What a worker needs of the window that runs its job: a way to show progress and a way to post
// its final message. Both are called on the worker thread and never wait for the GUI thread.

#include "jobs/JobMessages.h"

namespace tarnwick {

class JobSink {
public:
    virtual ~JobSink() = default;

    // Shows the job's bytesDone/totalBytes as a whole percentage, forward only.
    virtual void ReportProgress() = 0;

    // Posts one message to the work window: UWM_JOB_DONE, UWM_NEED_PASSWORD or
    // UWM_WRONG_PASSWORD as the worker's last act.
    virtual void Post(MessageId message) = 0;
};

}  // namespace tarnwick
