#include <QApplication>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/EndProgram.h"
#include "app/EngineHostProgram.h"
#include "app/GraphicalSession.h"
#include "app/Translations.h"
#include "app/VelmoraZipRarApp.h"
#include "host/EngineProcess.h"

int main(int argc, char* argv[]) {
    // the jobs' engines run in a program of their own, so this one maps none of their libraries
    tarnwick::SetEngineHostProgram(tarnwick::EngineHostProgram());
    // --help and --version answer on stdout and need neither a display nor a window
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    if (const auto text = tarnwick::InformationTextFor(arguments)) {
        std::fputs(text->toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (const auto error = tarnwick::UsageErrorFor(arguments)) {
        std::fputs(error->toLocal8Bit().constData(), stderr);
        return 2;
    }
    const auto application = tarnwick::OpenApplicationOrExit(argc, argv);
    tarnwick::InstallTranslations();
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    tarnwick::CVelmoraZipRarApp app;
    app.InitInstance(QApplication::arguments());
    tarnwick::EndProgram(0);
}
