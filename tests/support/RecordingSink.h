/*
 * Counts every progress report and keeps every posted message in order, taking one mutex in both
 * calls. Each report reads the job's bytesDone and totalBytes through a ProgressGate.
 */
#pragma once
// A job sink for headless worker tests: records every progress call and posted message.

#include <mutex>
#include <vector>

#include "jobs/JobSink.h"
#include "jobs/JobState.h"
#include "jobs/ProgressGate.h"

namespace tarnwick::testing {

class RecordingSink : public JobSink {
public:
    explicit RecordingSink(const JobState& job) : m_job(job) {}

    void ReportProgress() override {
        std::lock_guard lock(m_mutex);
        ++progressCalls;
        // A position is stored only when the gate yields one, so positions can be shorter than
        // progressCalls.
        if (const auto position = m_gate.Advance(m_job.bytesDone, m_job.totalBytes)) {
            positions.push_back(*position);
        }
    }
    void Post(MessageId message) override {
        std::lock_guard lock(m_mutex);
        messages.push_back(message);
    }

    int progressCalls = 0;
    std::vector<int> positions;
    std::vector<MessageId> messages;

private:
    // Held by reference: the job must outlive the sink.
    const JobState& m_job;
    ProgressGate m_gate;
    std::mutex m_mutex;
};

}  // namespace tarnwick::testing
