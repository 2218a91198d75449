/*
 * Each event class registers its own type number once, on first use; the function-local static
 * makes that one registration even under concurrent first calls.
 */
#include "jobs/JobEvents.h"

namespace tarnwick {

QEvent::Type JobMessageEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type ProgressEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace tarnwick
