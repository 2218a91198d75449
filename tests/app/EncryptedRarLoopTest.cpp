// The password loop once through the real work window, the real prompt and the real RAR worker:
// a person types a wrong password, is told so, types the right one and gets the files.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>

#include "RarFixtureWriter.h"
#include "TestFolders.h"
#include "app/EngineWorkers.h"
#include "jobs/PWDialog.h"
#include "jobs/VelmoraCompact.h"
#include "support/GuiTestApp.h"
#include "support/JobFakes.h"
#include "support/ModalDriver.h"
#include "support/RealPromptServices.h"

namespace tarnwick {
namespace {

using testing::Press;

// Runs the real window, prompt and RAR worker on a RAR5 archive whose headers are encrypted as
// well as its data.
TEST(EncryptedRarLoop, WrongPasswordThenRightOneUnpacks) {
    testing::GuiTestApp();
    testing::ScratchFolder scratch;
    testing::FixtureRecipe recipe;
    recipe.format = testing::RarFormat::Rar5;
    recipe.encryptHeaders = true;
    recipe.password = "open sesame";
    recipe.entries = {{"letter.txt", "Dear reader\n"}, {"data/blob.bin", std::string(90000, 'b')}};
    const auto volumes = testing::WriteRarFixture(recipe, scratch.path(), "locked");

    testing::RealPromptServices real;
    // Swaps in the real engine workers so the RAR unpacking actually runs behind the real prompt
    // services.
    real.services.workers = EngineWorkers();

    std::vector<QString> firstLines;
    std::vector<std::string> filesDuringSecondPrompt;
    testing::ModalDriver person;
    // First prompt: records its first label, then submits the password with a trailing '?' to take
    // the wrong-password path.
    person.Then<CPWDialog>([&](CPWDialog* p) {
        firstLines.push_back(p->findChildren<QLabel*>().at(0)->text());
        p->findChild<QLineEdit*>()->setText("open sesame?");
        Press(p, "OK");
    });
    // Second prompt: its first label must now report the wrong password, and the scratch folder is
    // listed while the prompt is open to show what the failed attempt left.
    person.Then<CPWDialog>([&](CPWDialog* p) {
        firstLines.push_back(p->findChildren<QLabel*>().at(0)->text());
        for (const auto& [name, content] : testing::FilesUnder(scratch.path())) {
            filesDuringSecondPrompt.push_back(name);
        }
        p->findChild<QLineEdit*>()->setText("open sesame");
        Press(p, "OK");
    });
    // The success box must appear once, after the right password has unpacked the files.
    person.Then<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->text(), "Completed successfully");
        Press(box, "OK");
    });

    // DoModal returns when the window closes; meanwhile the driver answers the two prompts and the
    // box in the order they were queued.
    CVelmoraCompact window(real.host, real.services, nullptr);
    window.Job().sourcePath = volumes.front();
    window.Job().interactive = true;
    window.DoModal();

    EXPECT_TRUE(person.Done());
    EXPECT_EQ(firstLines, (std::vector<QString>{"This file is password protected.",
                                                "You entered the wrong password."}));
    // The wrong password left nothing behind.
    EXPECT_EQ(filesDuringSecondPrompt, std::vector<std::string>{"locked.rar"});
    const auto files = testing::FilesUnder(scratch.path());
    EXPECT_EQ(files.at("letter.txt"), "Dear reader\n");
    EXPECT_EQ(files.at("data/blob.bin"), std::string(90000, 'b'));
    // Reveal is asked once, for letter.txt, the first entry, by its full path under the scratch
    // folder.
    EXPECT_EQ(real.reveal.revealed, std::vector<std::string>{scratch.path() + "/letter.txt"});
}

}  // namespace
}  // namespace tarnwick
