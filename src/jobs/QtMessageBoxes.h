#pragma once
// The message boxes a person sees: QMessageBox titled with the executable's base name.

#include "jobs/JobServices.h"

namespace tarnwick {

class QtMessageBoxes : public MessageBoxes {
public:
    void ShowError(QWidget* parent, const QString& text) override;
    void ShowInformation(QWidget* parent, const QString& text) override;
    void ShowPlain(QWidget* parent, const QString& text) override;
};

}  // namespace tarnwick
