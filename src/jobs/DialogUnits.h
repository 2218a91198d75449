#pragma once
// Sizes given in dialog units, the font-relative measure of the window layouts: a horizontal
// unit is a quarter of the font's average character width, a vertical one an eighth of its height.

#include <QSize>
#include <QWidget>

namespace tarnwick {

QSize DialogUnits(const QWidget& widget, int width, int height);
int HorizontalDialogUnits(const QWidget& widget, int width);
int VerticalDialogUnits(const QWidget& widget, int height);

}  // namespace tarnwick
