#pragma once
// A recording sink that plays the user pressing Cancel at a chosen progress call.

#include "support/RecordingSink.h"

namespace tarnwick::testing {

class CancellingSink : public RecordingSink {
public:
    CancellingSink(JobState& job, int cancelAtCall)
        : RecordingSink(job), m_job(job), m_cancelAtCall(cancelAtCall) {}

    void ReportProgress() override {
        RecordingSink::ReportProgress();
        if (progressCalls == m_cancelAtCall) m_job.cancelRequested = true;
    }

private:
    JobState& m_job;
    int m_cancelAtCall;
};

}  // namespace tarnwick::testing
