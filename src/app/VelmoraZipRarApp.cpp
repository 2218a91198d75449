#include "app/VelmoraZipRarApp.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

#include "app/CommandLine.h"
#include "app/DesktopServices.h"
#include "app/EngineWorkers.h"
#include "app/ProfileStore.h"
#include "app/VelmoraZipRarDlg.h"
#include "jobs/JobRun.h"

namespace tarnwick {

bool CVelmoraZipRarApp::InitInstance(const QStringList& arguments) {
    QCoreApplication::setOrganizationName(kCompanyKey);

    CCustomCommandLineInfo commandLine;
    ParseCommandLine(arguments, QDir::currentPath(), commandLine);

    // A double-click's archive starts unpacking now, while the windows are being made (fonts,
    // styles, the platform's first frame); the work window takes the job over when it opens.
    const auto createZipSource = CreateZipPathFor(arguments, QDir::currentPath());
    std::unique_ptr<JobRun> early;
    if (!createZipSource && !commandLine.m_arrArgs.isEmpty()) {
        early = StartUnpackEarly(commandLine.m_arrArgs[0].toStdString(), EngineWorkers());
    }
    DesktopServices desktop;
    auto mainWindow = std::make_unique<CVelmoraZipRarDlg>(desktop.Services(), nullptr);
    if (createZipSource) {
        mainWindow->m_strPendingPath = *createZipSource;
        mainWindow->m_bPendingCreateZip = true;
    } else if (!commandLine.m_arrArgs.isEmpty()) {
        mainWindow->m_strPendingPath = commandLine.m_arrArgs[0];
        mainWindow->m_pendingRun = std::move(early);
    }
    mainWindow->DoModal();
    mainWindow.reset();
    desktop.FinishPendingReveals();
    return false;
}

}  // namespace tarnwick
