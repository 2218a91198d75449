#include "app/Choosers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace tarnwick {

namespace {

// The choosers' texts, in the session's language.
QString Text(const char* english) {
    return QCoreApplication::translate("Choosers", english);
}

QString FolderTitle() {
    return Text(QT_TRANSLATE_NOOP("Choosers", "Select a folder to compress into a zip file"));
}

// "*" is every file here: a name needs no dot.
QString AllFiles() {
    return Text(QT_TRANSLATE_NOOP("Choosers", "All files (*)"));
}

// Runs the dialog and returns the last selected path, or empty when it was cancelled.
QString Run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.last();
}

QString OpenFile(QWidget* owner, const QString& title, const QString& filter,
                 QFileDialog::Options options) {
    QFileDialog dialog(owner);
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    dialog.setOptions(options);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    return Run(dialog);
}

}  // namespace

QString ModernChoosers::ChooseArchive(QWidget* owner, ArchiveKind kind) {
    return kind == ArchiveKind::Rar
               ? OpenFile(owner, Text(QT_TRANSLATE_NOOP("Choosers", "Select a RAR file to unpack")),
                          Text(QT_TRANSLATE_NOOP("Choosers", "RAR files (*.rar)")), {})
               : OpenFile(owner, Text(QT_TRANSLATE_NOOP("Choosers", "Select a ZIP file to unpack")),
                          Text(QT_TRANSLATE_NOOP("Choosers", "ZIP files (*.zip)")), {});
}

QString ModernChoosers::ChooseFile(QWidget* owner) {
    return OpenFile(
        owner, Text(QT_TRANSLATE_NOOP("Choosers", "Select a file to compress into a zip file")),
        AllFiles(), {});
}

QString ModernChoosers::ChooseFolder(QWidget* owner, QString& /*lastFolder*/) {
    QFileDialog dialog(owner, FolderTitle());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return Run(dialog);
}

QString ClassicChoosers::ChooseArchive(QWidget* owner, ArchiveKind kind) {
    return OpenFile(owner, {},
                    kind == ArchiveKind::Rar
                        ? Text(QT_TRANSLATE_NOOP("Choosers", "Rar files (*.rar)"))
                        : Text(QT_TRANSLATE_NOOP("Choosers", "Zip files (*.zip)")),
                    QFileDialog::DontUseNativeDialog);
}

QString ClassicChoosers::ChooseFile(QWidget* owner) {
    return OpenFile(owner, {}, AllFiles(), QFileDialog::DontUseNativeDialog);
}

QString ClassicChoosers::ChooseFolder(QWidget* /*owner*/, QString& lastFolder) {
    // No owner: like the browser it stands for, it centres on the screen.
    QFileDialog dialog(nullptr, FolderTitle());
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // Opening in the last folder preselects it: choosing at once returns it.
    if (!lastFolder.isEmpty()) dialog.setDirectory(lastFolder);
    lastFolder = Run(dialog);
    return lastFolder;
}

}  // namespace tarnwick
