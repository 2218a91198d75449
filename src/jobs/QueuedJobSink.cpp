/*
 * Sends progress and final messages to the receiver as posted events. Until AttachTo, messages are
 * queued and only the fact of a progress rise is kept. All receiver access is under the mutex.
 */
#include "jobs/QueuedJobSink.h"

#include <QCoreApplication>

#include "jobs/JobEvents.h"

namespace tarnwick {

void QueuedJobSink::AttachTo(QObject& receiver) {
    std::lock_guard lock(m_mutex);
    m_receiver = &receiver;
    // The held progress goes first, at the gate's highest position, then the held messages in
    // their original order.
    if (m_progressHeld) QCoreApplication::postEvent(m_receiver, new ProgressEvent(m_gate.Shown()));
    for (const MessageId message : m_held) {
        QCoreApplication::postEvent(m_receiver, new JobMessageEvent(message));
    }
    m_held.clear();
}

void QueuedJobSink::ReportProgress() {
    // The gate runs outside the lock; only rises reach the mutex.
    if (const auto position = m_gate.Advance(m_job.bytesDone, m_job.totalBytes)) {
        std::lock_guard lock(m_mutex);
        if (m_receiver) {
            QCoreApplication::postEvent(m_receiver, new ProgressEvent(*position));
        } else {
            m_progressHeld = true;  // the gate keeps the position
        }
    }
}

void QueuedJobSink::Post(MessageId message) {
    std::lock_guard lock(m_mutex);
    if (m_receiver) {
        QCoreApplication::postEvent(m_receiver, new JobMessageEvent(message));
    } else {
        m_held.push_back(message);
    }
}

}  // namespace tarnwick
