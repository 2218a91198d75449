/*
 * Backs the three MessageBoxes calls with one modal QMessageBox that has a single OK button,
 * titled with QCoreApplication::applicationName(); the calls differ only in their icon.
 */
#include "jobs/QtMessageBoxes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace tarnwick {

namespace {

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    // Plain text, so markup characters in file names show literally.
    box.setTextFormat(Qt::PlainText);
    // Blocks in a local event loop until the box is dismissed.
    box.exec();
}

}  // namespace

void QtMessageBoxes::ShowError(QWidget* parent, const QString& text) {
    Show(parent, QMessageBox::Critical, text);
}

void QtMessageBoxes::ShowInformation(QWidget* parent, const QString& text) {
    Show(parent, QMessageBox::Information, text);
}

void QtMessageBoxes::ShowPlain(QWidget* parent, const QString& text) {
    Show(parent, QMessageBox::NoIcon, text);
}

}  // namespace tarnwick
