#pragma once
// The work window's side of a worker: progress rises and final messages are posted to the
// receiver's event queue, so the worker never waits for the GUI thread. A job started before its
// window exists (a double-click's) reports to a sink with no receiver yet: the sink holds the
// final messages and the last rise until the window attaches, then posts them in order.

#include <QObject>
#include <mutex>
#include <vector>

#include "jobs/JobSink.h"
#include "jobs/JobState.h"
#include "jobs/ProgressGate.h"

namespace tarnwick {

class QueuedJobSink : public JobSink {
public:
    QueuedJobSink(const JobState& job, ProgressGate& gate) : m_job(job), m_gate(gate) {}
    QueuedJobSink(const JobState& job, ProgressGate& gate, QObject& receiver)
        : m_job(job), m_gate(gate), m_receiver(&receiver) {}

    // On the GUI thread, once: from now on everything goes to `receiver`, what was held first.
    void AttachTo(QObject& receiver);

    void ReportProgress() override;
    void Post(MessageId message) override;

private:
    const JobState& m_job;
    ProgressGate& m_gate;
    std::mutex m_mutex;
    QObject* m_receiver = nullptr;
    bool m_progressHeld = false;
    std::vector<MessageId> m_held;
};

}  // namespace tarnwick
