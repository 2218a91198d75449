#pragma once
// One QApplication for a GUI test binary, created on first use and kept to the end.

#include <QApplication>

namespace tarnwick::testing {

inline QApplication& GuiTestApp() {
    static int argc = 1;
    static char name[] = "tarnwick-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace tarnwick::testing
