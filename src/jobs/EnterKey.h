#pragma once
// Enter and Return in the program's dialogs: they press the push button that has the focus, as
// in other desktop dialogs. The dialogs have no default button, so elsewhere the keys do nothing
// (and never close a dialog); Escape keeps each dialog's own meaning.

#include <QKeyEvent>
#include <QWidget>

namespace tarnwick {

// For a dialog's keyPressEvent: true when `event` was Enter or Return and has been handled.
bool PressFocusedButtonOnEnter(QWidget& dialog, QKeyEvent& event);

}  // namespace tarnwick
