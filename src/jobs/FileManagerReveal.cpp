/*
 * Asks the file manager over D-Bus to show a file, and falls back to opening its folder when there
 * is no bus or the call fails. m_pending counts the calls still waiting; each answer lowers it,
 * and the last one emits RequestsSettled, which FinishPendingRequests waits for.
 */
#include "jobs/FileManagerReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QEventLoop>
#include <QUrl>

#include "jobs/PathRules.h"

namespace tarnwick {

FileManagerReveal::FileManagerReveal(QDBusConnection bus, int replyTimeoutMs)
    : m_bus(std::move(bus)), m_replyTimeoutMs(replyTimeoutMs) {}

void FileManagerReveal::RevealInExplorer(const std::string& path) {
    if (!m_bus.isConnected()) {
        OpenFolderInstead(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs, so the path is made a file URL with spaces and other characters
    // percent-encoded.
    const QString uri =
        QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded);
    // The second argument, the startup id, is left empty.
    call << QStringList{uri} << QString();
    // Parented to this object, so a watcher still waiting goes with it.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_replyTimeoutMs), this);
    ++m_pending;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher* finished) {
                // deleteLater, because the watcher is still inside its own finished signal.
                finished->deleteLater();
                // A timeout also arrives here as an error, so it too opens the folder.
                if (finished->isError()) OpenFolderInstead(path);
                if (--m_pending == 0) emit RequestsSettled();
            });
}

void FileManagerReveal::FinishPendingRequests() {
    // With nothing waiting no RequestsSettled would come, and the loop would never quit.
    if (m_pending == 0) return;
    QEventLoop loop;
    // Connected before exec, so a settle handled inside the loop ends it.
    connect(this, &FileManagerReveal::RequestsSettled, &loop, &QEventLoop::quit);
    loop.exec();
}

void FileManagerReveal::OpenFolderInstead(const std::string& path) {
    const std::string folder = FolderOf(path);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)))) return;
    // Nothing else is left to show it with; the job itself succeeded, so no box is shown.
    qWarning("tarnwick: no file manager showed %s, and its folder %s could not be opened",
             path.c_str(), folder.c_str());
}

}  // namespace tarnwick
