#pragma once
// Opening the application's connection to the display. Without a display Qt would abort with a
// core and advice to reinstall; the program says instead, in one line, what it needs.

#include <QApplication>
#include <memory>

namespace tarnwick {

// The line printed on stderr when no display can be opened.
extern const char* const kNoDisplayLine;

// Constructs the application. When its platform cannot be opened (no DISPLAY or
// WAYLAND_DISPLAY, or a display that does not answer), prints kNoDisplayLine on stderr and ends
// the process with exit status 1; Qt's own messages about the failure are not shown. Messages
// Qt logs while a platform does open are passed on once the application exists.
std::unique_ptr<QApplication> OpenApplicationOrExit(int& argc, char** argv);

}  // namespace tarnwick
