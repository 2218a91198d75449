#pragma once
// Where a window fits among the screens of today's layout, which may differ from the one its
// placement was stored under (another monitor, another scale factor). Areas are the screens'
// available geometries: the screen without the desktop's panels.

#include <QList>
#include <QRect>

namespace tarnwick {

// The area `window` belongs on: the one it overlaps most, or, when it overlaps none, the one
// nearest to it. `areas` must not be empty.
QRect AreaForWindow(const QRect& window, const QList<QRect>& areas);

// `window` shrunk to fit `area` when it is larger, then moved the least distance that puts it
// wholly inside.
QRect KeptInside(const QRect& window, const QRect& area);

// The available geometry of every screen.
QList<QRect> AvailableAreas();

}  // namespace tarnwick
