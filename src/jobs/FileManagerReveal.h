#pragma once
// Shows a file selected in the desktop's file manager through org.freedesktop.FileManager1
// ShowItems on the session bus: file managers reuse a window already on the folder. The call
// never waits on the bus: the work window closes at once, and when the call fails (no bus, an
// error reply, or no answer in time) the folder is opened with the desktop's default handler.

#include <QDBusConnection>
#include <QObject>

#include "jobs/JobServices.h"

namespace tarnwick {

class FileManagerReveal : public QObject, public FileReveal {
    Q_OBJECT
public:
    // A file manager being started by the bus may take a moment to answer.
    static constexpr int kDefaultReplyTimeoutMs = 5000;

    explicit FileManagerReveal(QDBusConnection bus = QDBusConnection::sessionBus(),
                               int replyTimeoutMs = kDefaultReplyTimeoutMs);

    // Returns at once; the answer is handled by the GUI thread's event loop.
    void RevealInExplorer(const std::string& path) override;

    // Runs the event loop until every request has been answered, has failed or has timed out,
    // so a program about to end still opens the folder for a request that fails. Returns at once
    // when none is waiting.
    void FinishPendingRequests();

signals:
    void RequestsSettled();

private:
    void OpenFolderInstead(const std::string& path);

    QDBusConnection m_bus;
    int m_replyTimeoutMs;
    int m_pending = 0;
};

}  // namespace tarnwick
