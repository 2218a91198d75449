#pragma once
// The work window's side of a worker: progress rises and final messages are posted to the
// receiver's event queue, so the worker never waits for the GUI thread.

#include <QObject>

#include "jobs/JobSink.h"
#include "jobs/JobState.h"
#include "jobs/ProgressGate.h"

namespace tarnwick {

class QueuedJobSink : public JobSink {
public:
    QueuedJobSink(const JobState& job, ProgressGate& gate, QObject& receiver)
        : m_job(job), m_gate(gate), m_receiver(receiver) {}

    void ReportProgress() override;
    void Post(MessageId message) override;

private:
    const JobState& m_job;
    ProgressGate& m_gate;
    QObject& m_receiver;
};

}  // namespace tarnwick
