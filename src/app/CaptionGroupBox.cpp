#include "app/CaptionGroupBox.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace tarnwick {

CaptionGroupBox::CaptionGroupBox(const QString& caption, QColor colour, QWidget* parent)
    : QGroupBox(caption, parent), m_colour(colour) {
    // The bold font is set on the box for its caption's size; children are given back the
    // normal weight so only the caption is bold.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void CaptionGroupBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Styles take the caption colour either from textColor or from the palette's window text.
    option.textColor = m_colour;
    option.palette.setColor(QPalette::WindowText, m_colour);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

}  // namespace tarnwick
