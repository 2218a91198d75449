/*
 * Turns dialog units into pixels from the widget's current font, measured anew on each call.
 */
#include "jobs/DialogUnits.h"

#include <QFontMetricsF>
#include <cmath>

namespace tarnwick {

namespace {

double AverageCharWidth(const QWidget& widget) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average over the 52 Latin letters: a total advance of 364 px gives 7 px per character.
    return QFontMetricsF(widget.font()).horizontalAdvance(alphabet) / alphabet.size();
}

}  // namespace

int HorizontalDialogUnits(const QWidget& widget, int width) {
    // 100 units with a 7 px average give 100 * 7 / 4 = 175 px, rounded to the nearest pixel.
    return static_cast<int>(std::lround(width * AverageCharWidth(widget) / 4.0));
}

int VerticalDialogUnits(const QWidget& widget, int height) {
    return static_cast<int>(std::lround(height * QFontMetricsF(widget.font()).height() / 8.0));
}

QSize DialogUnits(const QWidget& widget, int width, int height) {
    return {HorizontalDialogUnits(widget, width), VerticalDialogUnits(widget, height)};
}

}  // namespace tarnwick
