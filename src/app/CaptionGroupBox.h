#pragma once
// A group box whose caption is drawn bold in its own colour; its contents keep the normal font.

#include <QColor>
#include <QGroupBox>

namespace tarnwick {

class CaptionGroupBox : public QGroupBox {
    Q_OBJECT
public:
    CaptionGroupBox(const QString& caption, QColor colour, QWidget* parent = nullptr);

    QColor CaptionColour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

}  // namespace tarnwick
