/*
 * Maps TaskbarProgress onto the launcher entry's D-Bus Update signal. A value goes out as a 0 to 1
 * fraction with progress visible, and any state call hides it. Both send through Update, which
 * does nothing without a bus connection.
 */
#include "jobs/LauncherEntryProgress.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

namespace tarnwick {

void LauncherEntryProgress::SetProgressValue(int completed, int total) {
    // A zero or negative total sends nothing; 150 of 100 clamps to 1.0.
    if (total <= 0) return;
    Update(std::clamp(static_cast<double>(completed) / total, 0.0, 1.0), true);
}

void LauncherEntryProgress::SetProgressState(TaskbarState /*state*/) {
    Update(0.0, false);
}

void LauncherEntryProgress::Update(double progress, bool visible) {
    if (!m_bus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kLauncherEntryPath),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    const QVariantMap properties{{QStringLiteral("progress"), progress},
                                 {QStringLiteral("progress-visible"), visible}};
    // The signal carries the app URI, then the property map, in that order.
    signal << QString::fromLatin1(kLauncherAppUri) << properties;
    m_bus.send(signal);
}

}  // namespace tarnwick
