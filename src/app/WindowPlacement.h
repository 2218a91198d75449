#pragma once
// The main window's stored placement "WP": eleven 32-bit little-endian fields, 44 bytes.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <optional>

namespace tarnwick {

struct WindowPlacement {
    static constexpr std::uint32_t kRecordLength = 44;
    enum ShowState : std::uint32_t { kNormal = 1, kMinimised = 2, kMaximised = 3 };

    std::uint32_t length = kRecordLength;
    std::uint32_t flags = 0;
    std::uint32_t showState = kNormal;
    std::int32_t minimisedX = -1;
    std::int32_t minimisedY = -1;
    std::int32_t maximisedX = -1;
    std::int32_t maximisedY = -1;
    std::int32_t normalLeft = 0;
    std::int32_t normalTop = 0;
    std::int32_t normalRight = 0;
    std::int32_t normalBottom = 0;

    QByteArray ToBytes() const;
    // Nothing when the stored value is not exactly 44 bytes long.
    static std::optional<WindowPlacement> FromBytes(const QByteArray& bytes);
};

// The window's placement: its normal rectangle (frame excluded) and whether it is minimised or
// maximised.
WindowPlacement CaptureWindowPlacement(const QWidget& window);

// The stored normal rectangle, or nothing when it is empty.
std::optional<QRect> NormalRectOf(const WindowPlacement& placement);

// Puts the window at the stored normal rectangle and shows it in its normal state, whatever state
// was stored. A rectangle that lies off every one of `areas` (the screens' available geometries,
// see ScreenFit.h) comes back on the nearest; one larger than its area is cut to fit.
void ApplyWindowPlacement(QWidget& window, const WindowPlacement& placement,
                          const QList<QRect>& areas);

}  // namespace tarnwick
