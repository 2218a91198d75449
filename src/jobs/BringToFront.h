#pragma once
// Brings a window in front of other applications: restored when minimised, raised and activated.

#include <QWidget>

namespace tarnwick {

void BringToFront(QWidget* window);

}  // namespace tarnwick
