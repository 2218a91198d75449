#pragma once
// The questions a main-window button asks before its job: a ZIP or RAR archive, any one file, or
// a folder. Every chooser returns one path, or the empty string when nothing was chosen.

#include <QString>
#include <QWidget>

namespace tarnwick {

enum class ArchiveKind { Zip, Rar };

class Choosers {
public:
    virtual ~Choosers() = default;
    virtual QString ChooseArchive(QWidget* owner, ArchiveKind kind) = 0;
    virtual QString ChooseFile(QWidget* owner) = 0;
    // lastFolder belongs to the main window; the classic form preselects it and overwrites it.
    virtual QString ChooseFolder(QWidget* owner, QString& lastFolder) = 0;
};

// The desktop's own file dialogs, with titles and one file type each.
class ModernChoosers : public Choosers {
public:
    QString ChooseArchive(QWidget* owner, ArchiveKind kind) override;
    QString ChooseFile(QWidget* owner) override;
    QString ChooseFolder(QWidget* owner, QString& lastFolder) override;
};

// Qt's own dialogs: the open dialog's default title, and a folder browser that opens on the
// folder chosen last.
class ClassicChoosers : public Choosers {
public:
    QString ChooseArchive(QWidget* owner, ArchiveKind kind) override;
    QString ChooseFile(QWidget* owner) override;
    QString ChooseFolder(QWidget* owner, QString& lastFolder) override;
};

}  // namespace tarnwick
