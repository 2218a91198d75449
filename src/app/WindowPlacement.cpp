#include "app/WindowPlacement.h"

#include <QtEndian>
#include <array>

namespace tarnwick {

namespace {

constexpr int kFieldCount = 11;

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
    placement.normalRight = normal.left() + normal.width();
    placement.normalBottom = normal.top() + normal.height();
    if (window.isMinimized()) {
        placement.showState = WindowPlacement::kMinimised;
    } else if (window.isMaximized()) {
        placement.showState = WindowPlacement::kMaximised;
    }
    return placement;
}

void ApplyWindowPlacement(QWidget& window, const WindowPlacement& placement) {
    const int width = placement.normalRight - placement.normalLeft;
    const int height = placement.normalBottom - placement.normalTop;
    if (width > 0 && height > 0) {
        window.setGeometry(placement.normalLeft, placement.normalTop, width, height);
    }
    window.showNormal();
}

}  // namespace tarnwick
