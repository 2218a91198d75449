/*
 * Drives the real CPWDialog and real message boxes through ModalDriver, which answers each modal
 * window in the queued order as it opens. The first test runs a whole unpack job in
 * CVelmoraCompact, whose ZIP worker keeps asking for a password until it is given "right". The
 * second drives CPWDialog alone against a JobState, to pin down what OK and Cancel do to the
 * stored password.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "jobs/PWDialog.h"
#include "jobs/VelmoraCompact.h"
#include "support/GuiTestApp.h"
#include "support/JobFakes.h"
#include "support/ModalDriver.h"
#include "support/RealPromptServices.h"

namespace tarnwick {
namespace {

using testing::Press;

using testing::ModalDriver;

// Takes the first QLabel child as the prompt's explanatory line. Its wording changes between the
// first ask and later asks.
QString FirstLine(CPWDialog* prompt) {
    return prompt->findChildren<QLabel*>().at(0)->text();
}

// The real prompt and the real message boxes, driven as a person would through a whole job:
// an empty OK, a wrong password, the right one, and the success box.
TEST(PasswordPrompt, RealPromptAndMessageBoxesThroughTheRetryLoop) {
    testing::GuiTestApp();
    testing::RealPromptServices real;
    std::vector<std::string> triedPasswords;
    // Each run records the password it was given. Only "right" ends the job; any other value posts
    // UWM_NEED_PASSWORD, which reopens the prompt.
    real.services.workers.unpackZip = [&](JobState& job, JobSink& sink) {
        triedPasswords.push_back(job.password);
        job.resultPath = "/out/secret.txt";
        sink.Post(job.password == "right" ? UWM_JOB_DONE : UWM_NEED_PASSWORD);
    };

    std::vector<QString> seen;
    ModalDriver person;
    person.Then<CPWDialog>([&](CPWDialog* p) {
        seen.push_back(p->windowTitle());
        seen.push_back(FirstLine(p));
        EXPECT_EQ(p->findChild<QLineEdit*>()->echoMode(), QLineEdit::Password);
        Press(p, "OK");  // nothing typed
    });
    // After the empty OK comes a box without an icon reading "Type a password". triedPasswords
    // shows the worker then runs once more with the empty password before the prompt returns.
    person.Then<QMessageBox>([&](QMessageBox* box) {
        seen.push_back(box->text());
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        Press(box, "OK");
    });
    for (const char* typed : {"wrong", "right"}) {
        // Every reopened prompt starts with an empty field, so an earlier entry never carries
        // over.
        person.Then<CPWDialog>([&seen, typed](CPWDialog* p) {
            seen.push_back(FirstLine(p));
            auto* entry = p->findChild<QLineEdit*>();
            EXPECT_TRUE(entry->text().isEmpty());
            entry->setText(typed);
            Press(p, "OK");
        });
    }
    person.Then<QMessageBox>([&](QMessageBox* box) {
        seen.push_back(box->windowTitle());
        seen.push_back(box->text());
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        Press(box, "OK");
    });

    CVelmoraCompact window(real.host, real.services, nullptr);
    window.Job().sourcePath = "/in/secret.zip";
    window.Job().interactive = true;
    window.DoModal();

    EXPECT_TRUE(person.Done());
    // Four runs: the first with no password, the second after the empty OK, then "wrong" and
    // "right".
    EXPECT_EQ(triedPasswords, (std::vector<std::string>{"", "", "wrong", "right"}));
    const std::vector<QString> expected = {
        "Password required",
        "This file is password protected.",
        "Type a password",
        "You entered the wrong password.",
        "You entered the wrong password.",
        QCoreApplication::applicationName(),
        "Completed successfully",
    };
    EXPECT_EQ(seen, expected);
    // Reveal receives the resultPath that the worker set on its successful run.
    EXPECT_EQ(real.reveal.revealed, std::vector<std::string>{"/out/secret.txt"});
}

TEST(PasswordPrompt, CancelEmptiesThePasswordAndAnEmptyOkKeepsIt) {
    testing::GuiTestApp();
    testing::FakeMessageBoxes messages;
    JobState job;
    job.password = "earlier";
    CPWDialog prompt(messages);
    prompt.SetOwner(&job);

    ModalDriver person;
    person.Then<CPWDialog>([](CPWDialog* p) { Press(p, "OK"); });
    // An empty OK still accepts the dialog, but it keeps the earlier password and only shows the
    // "Type a password" box.
    EXPECT_EQ(prompt.DoModal(), QDialog::Accepted);
    EXPECT_EQ(job.password, "earlier");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].second, "Type a password");

    person.Then<CPWDialog>([](CPWDialog* p) {
        p->findChild<QLineEdit*>()->setText("typed");
        p->close();  // the close box counts as Cancel
    });
    // Cancel empties both the stored password and the field, even though text had been typed.
    EXPECT_EQ(prompt.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(job.password.empty());
    EXPECT_TRUE(prompt.findChild<QLineEdit*>()->text().isEmpty());
}

}  // namespace
}  // namespace tarnwick
