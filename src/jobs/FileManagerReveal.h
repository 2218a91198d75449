#pragma once
// Shows a file selected in the desktop's file manager through org.freedesktop.FileManager1
// ShowItems on the session bus: file managers reuse a window already on the folder. When none
// answers (no bus, or an error reply), the folder is opened with the desktop's default handler.

#include <QDBusConnection>

#include "jobs/JobServices.h"

namespace tarnwick {

class FileManagerReveal : public FileReveal {
public:
    explicit FileManagerReveal(QDBusConnection bus = QDBusConnection::sessionBus()) : m_bus(bus) {}
    void RevealInExplorer(const std::string& path) override;

    // True when a file manager accepted the request.
    bool SelectInOpenExplorer(const std::string& path);

private:
    QDBusConnection m_bus;
};

}  // namespace tarnwick
