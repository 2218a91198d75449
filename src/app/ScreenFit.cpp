/*
 * Chooses a screen area for a window and fits the window into it. AreaForWindow picks an area by
 * overlap, then by distance. KeptInside shrinks and slides the window within that area, and
 * AvailableAreas supplies the areas from Qt's screens.
 */
#include "app/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdint>

namespace tarnwick {
namespace {

std::int64_t OverlapOf(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : std::int64_t{common.width()} * common.height();
}

// How far apart two rectangles are (0 when they touch or overlap), squared.
std::int64_t GapOf(const QRect& a, const QRect& b) {
    // Widened to 64 bits so that squaring the gaps on a large desktop cannot overflow int.
    const std::int64_t dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const std::int64_t dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

}  // namespace

QRect AreaForWindow(const QRect& window, const QList<QRect>& areas) {
    const auto most =
        std::max_element(areas.begin(), areas.end(), [&](const QRect& a, const QRect& b) {
            return OverlapOf(window, a) < OverlapOf(window, b);
        });
    // max_element keeps the first of equal overlaps, so when nothing overlaps, the nearest-gap
    // search below decides instead.
    if (OverlapOf(window, *most) > 0) return *most;
    return *std::min_element(areas.begin(), areas.end(), [&](const QRect& a, const QRect& b) {
        return GapOf(window, a) < GapOf(window, b);
    });
}

QRect KeptInside(const QRect& window, const QRect& area) {
    QRect kept(window.topLeft(), window.size().boundedTo(area.size()));
    // Example: an area at left 0 that is 1920 wide, and a window 800 wide at left 1500. The left
    // edge is clamped to 0..1120, which gives 1120.
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.left() + area.width() - kept.width()));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.top() + area.height() - kept.height()));
    return kept;
}

QList<QRect> AvailableAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    return areas;
}

}  // namespace tarnwick
