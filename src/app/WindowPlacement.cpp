/*
 * Converts the main window's placement to and from its 44-byte stored record, and between that
 * record and a live widget. ToBytes and FromBytes walk the same eleven fields in the same order
 * through FieldsOf, four little-endian bytes each, so a record read back yields the fields
 * written. CaptureWindowPlacement stores the normal rectangle with exclusive right and bottom
 * edges; NormalRectOf turns them back into a QRect, which ApplyWindowPlacement sizes, keeps on a
 * screen area and shows.
 */
#include "app/WindowPlacement.h"

#include <QtEndian>
#include <array>

#include "app/ScreenFit.h"

namespace tarnwick {

namespace {

constexpr int kFieldCount = 11;

// This order is the record's byte order; signed fields are viewed as unsigned so one loop handles
// all eleven.
std::array<std::uint32_t*, kFieldCount> FieldsOf(WindowPlacement& p) {
    auto asUnsigned = [](std::int32_t& field) { return reinterpret_cast<std::uint32_t*>(&field); };
    return {&p.length,
            &p.flags,
            &p.showState,
            asUnsigned(p.minimisedX),
            asUnsigned(p.minimisedY),
            asUnsigned(p.maximisedX),
            asUnsigned(p.maximisedY),
            asUnsigned(p.normalLeft),
            asUnsigned(p.normalTop),
            asUnsigned(p.normalRight),
            asUnsigned(p.normalBottom)};
}

}  // namespace

QByteArray WindowPlacement::ToBytes() const {
    QByteArray bytes(kRecordLength, '\0');
    WindowPlacement copy = *this;
    // The length field is written as 44 whatever the source held.
    copy.length = kRecordLength;
    int offset = 0;
    for (const std::uint32_t* field : FieldsOf(copy)) {
        qToLittleEndian(*field, bytes.data() + offset);
        offset += 4;
    }
    return bytes;
}

std::optional<WindowPlacement> WindowPlacement::FromBytes(const QByteArray& bytes) {
    if (bytes.size() != static_cast<qsizetype>(kRecordLength)) return std::nullopt;
    WindowPlacement placement;
    int offset = 0;
    for (std::uint32_t* field : FieldsOf(placement)) {
        *field = qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
        offset += 4;
    }
    return placement;
}

WindowPlacement CaptureWindowPlacement(const QWidget& window) {
    WindowPlacement placement;
    const QRect normal =
        window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    placement.normalLeft = normal.left();
    placement.normalTop = normal.top();
    // Right and bottom lie one past the last pixel: left 10 and width 300 give right 310.
    placement.normalRight = normal.left() + normal.width();
    placement.normalBottom = normal.top() + normal.height();
    if (window.isMinimized()) {
        placement.showState = WindowPlacement::kMinimised;
    } else if (window.isMaximized()) {
        placement.showState = WindowPlacement::kMaximised;
    }
    return placement;
}

std::optional<QRect> NormalRectOf(const WindowPlacement& placement) {
    const QRect rect(QPoint(placement.normalLeft, placement.normalTop),
                     QPoint(placement.normalRight - 1, placement.normalBottom - 1));
    if (rect.width() <= 0 || rect.height() <= 0) return std::nullopt;
    return rect;
}

void ApplyWindowPlacement(QWidget& window, const WindowPlacement& placement,
                          const QList<QRect>& areas) {
    if (const auto stored = NormalRectOf(placement)) {
        // A window of fixed size keeps it: what is kept inside is the size it really has.
        window.resize(stored->size());
        // The size is read back after resize, so clamping uses what the window really took.
        const QRect rect(stored->topLeft(), window.size());
        window.setGeometry(areas.isEmpty() ? rect : KeptInside(rect, AreaForWindow(rect, areas)));
    }
    // The window is shown normally even when no rectangle was stored.
    window.showNormal();
}

}  // namespace tarnwick
