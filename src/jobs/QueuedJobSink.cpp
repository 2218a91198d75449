#include "jobs/QueuedJobSink.h"

#include <QCoreApplication>

#include "jobs/JobEvents.h"

namespace tarnwick {

void QueuedJobSink::ReportProgress() {
    if (const auto position = m_gate.Advance(m_job.bytesDone, m_job.totalBytes)) {
        QCoreApplication::postEvent(&m_receiver, new ProgressEvent(*position));
    }
}

void QueuedJobSink::Post(MessageId message) {
    QCoreApplication::postEvent(&m_receiver, new JobMessageEvent(message));
}

}  // namespace tarnwick
