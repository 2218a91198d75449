#pragma once
// The application object: runs the main window modally and ends the process when it closes.

#include <QStringList>

namespace tarnwick {

class CVelmoraZipRarApp {
public:
    // Parses the command line, runs the main window and always returns false: there is no
    // further message loop once the main window has closed.
    bool InitInstance(const QStringList& arguments);
};

}  // namespace tarnwick
