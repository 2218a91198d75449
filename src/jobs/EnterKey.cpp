/*
 * Makes Enter and Return click the focused push button.
 */
#include "jobs/EnterKey.h"

#include <QPushButton>

namespace tarnwick {

bool PressFocusedButtonOnEnter(QWidget& dialog, QKeyEvent& event) {
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
    auto* button = qobject_cast<QPushButton*>(dialog.focusWidget());
    // An auto-repeated key press clicks nothing, so holding the key down presses once.
    if (button && button->isVisible() && button->isEnabled() && !event.isAutoRepeat()) {
        button->click();
    }
    // Accepted even when nothing was clicked, so the key is consumed.
    event.accept();
    return true;
}

}  // namespace tarnwick
