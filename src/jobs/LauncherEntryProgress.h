#pragma once
// Job progress on the program's launcher entry (docks and task managers that follow the
// com.canonical.Unity.LauncherEntry signal: KDE Plasma, GNOME docks and others). Without a
// session bus it does nothing.

#include <QDBusConnection>

#include "jobs/JobServices.h"

namespace tarnwick {

inline constexpr const char* kLauncherEntryPath = "/com/canonical/unity/launcherentry/tarnwick";
inline constexpr const char* kLauncherAppUri = "application://tarnwick.desktop";

class LauncherEntryProgress : public TaskbarProgress {
public:
    explicit LauncherEntryProgress(QDBusConnection bus = QDBusConnection::sessionBus())
        : m_bus(bus) {}

    void SetProgressValue(int completed, int total) override;
    void SetProgressState(TaskbarState state) override;

private:
    void Update(double progress, bool visible);

    QDBusConnection m_bus;
};

}  // namespace tarnwick
