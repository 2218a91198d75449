/*
 * Tests the two chooser sets, modern and classic, by letting a ModalDriver act on each QFileDialog
 * they open. The first test cancels every kind of question and checks the title, filters, file
 * mode and whether the native dialog is allowed. The second test accepts a classic folder choice
 * and checks that the next folder question opens on that folder. Each Then is queued before the
 * chooser call whose dialog it answers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include "app/Choosers.h"
#include "support/GuiTestApp.h"
#include "support/ModalDriver.h"

namespace tarnwick {
namespace {

using testing::ModalDriver;

// The dialog's own OK, as its Open or Choose button would press it.
void Accept(QFileDialog* dialog) {
    // Invoked by name through the meta-object system, so the dialog closes as accepted, just as
    // its own button would close it.
    QMetaObject::invokeMethod(dialog, "accept");
}

struct ChooserCase {
    const char* name;
    // One signature for all four questions lets one table drive them; only the folder question
    // reads or writes the string.
    std::function<QString(Choosers&, QString&)> ask;
    bool modern;
    QString title;  // empty: the dialog's own default title
    QStringList filters;
    bool folders;
};

TEST(Choosers, TitlesFileTypesAndEmptyOnCancel) {
    testing::GuiTestApp();
    ModernChoosers modern;
    ClassicChoosers classic;
    const auto zip = [](Choosers& c, QString&) {
        return c.ChooseArchive(nullptr, ArchiveKind::Zip);
    };
    const auto rar = [](Choosers& c, QString&) {
        return c.ChooseArchive(nullptr, ArchiveKind::Rar);
    };
    const auto file = [](Choosers& c, QString&) { return c.ChooseFile(nullptr); };
    const auto folder = [](Choosers& c, QString& last) { return c.ChooseFolder(nullptr, last); };
    const ChooserCase cases[] = {
        {"modern zip", zip, true, "Select a ZIP file to unpack", {"ZIP files (*.zip)"}, false},
        {"modern rar", rar, true, "Select a RAR file to unpack", {"RAR files (*.rar)"}, false},
        {"modern file",
         file,
         true,
         "Select a file to compress into a zip file",
         {"All files (*)"},
         false},
        {"modern folder", folder, true, "Select a folder to compress into a zip file", {}, true},
        {"classic zip", zip, false, {}, {"Zip files (*.zip)"}, false},
        {"classic rar", rar, false, {}, {"Rar files (*.rar)"}, false},
        {"classic file", file, false, {}, {"All files (*)"}, false},
        {"classic folder", folder, false, "Select a folder to compress into a zip file", {}, true},
    };
    for (const ChooserCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver person;
        person.Then<QFileDialog>([&](QFileDialog* dialog) {
            if (!c.title.isEmpty()) {
                EXPECT_EQ(dialog->windowTitle(), c.title);
            }
            if (c.folders) {
                EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
            } else {
                EXPECT_EQ(dialog->nameFilters(), c.filters);
                EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
            }
            // A modern chooser must allow the platform's native dialog and a classic chooser must
            // not.
            EXPECT_EQ(dialog->testOption(QFileDialog::DontUseNativeDialog), !c.modern);
            // Cancel, so every chooser is expected to return an empty string.
            dialog->reject();
        });
        QString lastFolder = QStringLiteral("/tmp");
        // The cast gives both arms of the conditional the same base type.
        Choosers& choosers = c.modern ? static_cast<Choosers&>(modern) : classic;
        EXPECT_TRUE(c.ask(choosers, lastFolder).isEmpty());
        EXPECT_TRUE(person.Done());
        // Only the classic folder chooser keeps the last folder, and a cancel clears it.
        EXPECT_EQ(lastFolder.isEmpty(), !c.modern && c.folders);
    }
}

TEST(Choosers, ClassicFolderChooserOpensOnTheFolderChosenLast) {
    testing::GuiTestApp();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("photos/2024"));
    const QString chosen = QDir(root.path()).filePath("photos/2024");
    ClassicChoosers classic;
    QString lastFolder;

    ModalDriver person;
    person.Then<QFileDialog>([&](QFileDialog* dialog) {
        // Stands in for a person browsing to the folder before pressing OK.
        dialog->setDirectory(chosen);
        Accept(dialog);
    });
    EXPECT_EQ(classic.ChooseFolder(nullptr, lastFolder), chosen);
    // Accepting alone must store the chosen folder in lastFolder for the next call.
    EXPECT_EQ(lastFolder, chosen);

    QString preselected;
    person.Then<QFileDialog>([&](QFileDialog* dialog) {
        preselected = dialog->directory().absolutePath();
        Accept(dialog);  // taken as offered
    });
    EXPECT_EQ(classic.ChooseFolder(nullptr, lastFolder), chosen);
    EXPECT_EQ(preselected, chosen);
}

}  // namespace
}  // namespace tarnwick
