#pragma once
// The job sink of a benchmark run: counts progress calls, keeps the bar's position through the
// same gate the work window uses, and remembers the final message.

#include "jobs/JobSink.h"
#include "jobs/JobState.h"
#include "jobs/ProgressGate.h"

namespace tarnwick::bench {

class BenchSink : public JobSink {
public:
    explicit BenchSink(const JobState& job) : m_job(job) {}

    void ReportProgress() override {
        ++progressCalls;
        if (const auto position = m_gate.Advance(m_job.bytesDone, m_job.totalBytes)) {
            lastPosition = *position;
        }
    }
    void Post(MessageId message) override { finalMessage = message; }

    long progressCalls = 0;
    int lastPosition = 0;
    MessageId finalMessage = 0;

private:
    const JobState& m_job;
    ProgressGate m_gate;
};

}  // namespace tarnwick::bench
