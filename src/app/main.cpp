#include <QApplication>

#include "app/VelmoraZipRarApp.h"
#include "app/VelmoraZipRarDlg.h"
#include "rar/EngineHost.h"

int main(int argc, char* argv[]) {
    // started again as a RAR job's engine host: serves it and ends, before any window exists
    tarnwick::RunEngineHostIfAsked(argc, argv);
    QApplication application(argc, argv);
    QApplication::setWindowIcon(tarnwick::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    tarnwick::CVelmoraZipRarApp app;
    app.InitInstance(QApplication::arguments());
    return 0;
}
