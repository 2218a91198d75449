#pragma once
// The events that carry a job's messages and progress to the work window. Both kinds travel
// through the same posted-event queue of the receiver, so they arrive in the order they were
// posted: a progress step is never handled after the final message that followed it.

#include <QEvent>

#include "jobs/JobMessages.h"

namespace tarnwick {

class JobMessageEvent : public QEvent {
public:
    explicit JobMessageEvent(MessageId message) : QEvent(EventType()), m_message(message) {}
    static QEvent::Type EventType();
    MessageId Message() const { return m_message; }

private:
    MessageId m_message;
};

class ProgressEvent : public QEvent {
public:
    explicit ProgressEvent(int position) : QEvent(EventType()), m_position(position) {}
    static QEvent::Type EventType();
    int Position() const { return m_position; }

private:
    int m_position;
};

}  // namespace tarnwick
