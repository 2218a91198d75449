#include <QApplication>

#include "app/VelmoraZipRarApp.h"
#include "app/VelmoraZipRarDlg.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(tarnwick::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    tarnwick::CVelmoraZipRarApp app;
    app.InitInstance(QApplication::arguments());
    return 0;
}
