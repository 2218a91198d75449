#include <QApplication>

#include "app/VelmoraZipRarApp.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    tarnwick::CVelmoraZipRarApp app;
    app.InitInstance(QApplication::arguments());
    return 0;
}
