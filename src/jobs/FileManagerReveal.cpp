#include "jobs/FileManagerReveal.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

#include "jobs/PathRules.h"

namespace tarnwick {

namespace {

// A file manager being started by the bus may take a moment; a hung one must not freeze the
// window for the bus's default 25 seconds.
constexpr int kReplyTimeoutMs = 5000;

}  // namespace

bool FileManagerReveal::SelectInOpenExplorer(const std::string& path) {
    if (!m_bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const QString uri =
        QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kReplyTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void FileManagerReveal::RevealInExplorer(const std::string& path) {
    if (SelectInOpenExplorer(path)) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FolderOf(path))));
}

}  // namespace tarnwick
