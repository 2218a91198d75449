/*
 * Restores a minimised window first, then raises and activates it; a null window is ignored.
 */
#include "jobs/BringToFront.h"

namespace tarnwick {

void BringToFront(QWidget* window) {
    if (!window) return;
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    }
    window->raise();
    window->activateWindow();
}

}  // namespace tarnwick
