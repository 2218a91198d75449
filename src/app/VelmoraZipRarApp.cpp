#include "app/VelmoraZipRarApp.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

#include "app/CommandLine.h"
#include "app/DesktopServices.h"
#include "app/ProfileStore.h"
#include "app/VelmoraZipRarDlg.h"

namespace tarnwick {

bool CVelmoraZipRarApp::InitInstance(const QStringList& arguments) {
    QCoreApplication::setOrganizationName(kCompanyKey);

    CCustomCommandLineInfo commandLine;
    ParseCommandLine(arguments, QDir::currentPath(), commandLine);

    DesktopServices desktop;
    auto mainWindow = std::make_unique<CVelmoraZipRarDlg>(desktop.Services(), nullptr);
    if (const auto source = CreateZipPathFor(arguments, QDir::currentPath())) {
        mainWindow->m_strPendingPath = *source;
        mainWindow->m_bPendingCreateZip = true;
    } else if (!commandLine.m_arrArgs.isEmpty()) {
        mainWindow->m_strPendingPath = commandLine.m_arrArgs[0];
    }
    mainWindow->DoModal();
    mainWindow.reset();
    desktop.FinishPendingReveals();
    return false;
}

}  // namespace tarnwick
