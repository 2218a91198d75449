#include "app/EndProgram.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>

namespace tarnwick {

namespace {

// The bus itself answers at once; a bus that does not is not waited for longer.
constexpr int kBusAnswerMs = 1000;

// Qt hands every message to the bus from a thread of its own, in the order they were sent: once
// the bus has answered a call made now, every message sent before it has left the process.
void SendWhatIsQueued() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.call(QDBusMessage::createMethodCall(
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
             QDBus::Block, kBusAnswerMs);
}

}  // namespace

void EndProgram(int status) {
    SendWhatIsQueued();
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace tarnwick
