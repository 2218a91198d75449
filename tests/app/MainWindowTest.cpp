/*
 * Drives the main window, CVelmoraZipRarDlg, with fakes behind every service: choosers that return
 * a set answer, message boxes and reveals that only record, a taskbar factory that counts, and
 * workers that log their name and post UWM_JOB_DONE. Each test opens the window through RunWindow,
 * acts as a person would from a zero-delay timer, then checks the log, boxes and reveals. Settings
 * are redirected to a temporary folder through QSettings::setPath, so tests can seed or inspect
 * stored values across window runs with ProfileStore.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/CaptionGroupBox.h"
#include "app/ProfileStore.h"
#include "app/VelmoraZipRarDlg.h"
#include "support/GuiTestApp.h"
#include "support/JobFakes.h"
#include "support/ModalDriver.h"

namespace tarnwick {
namespace {

using testing::FakeMessageBoxes;

// Answers every question with `answer` and records which question was asked.
struct FakeChoosers : Choosers {
    // Returned by every question; an empty answer stands for a cancel.
    QString answer;
    // One entry per call, in call order, naming the question: zip, rar, file or folder.
    std::vector<std::string> asked;
    QString ChooseArchive(QWidget*, ArchiveKind kind) override {
        asked.push_back(kind == ArchiveKind::Zip ? "zip" : "rar");
        return answer;
    }
    QString ChooseFile(QWidget*) override {
        asked.push_back("file");
        return answer;
    }
    // Leaves the last-folder string untouched.
    QString ChooseFolder(QWidget*, QString&) override {
        asked.push_back("folder");
        return answer;
    }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        testing::GuiTestApp();
        ASSERT_TRUE(m_config.isValid());
        // Points user-scope native settings at the temporary folder, so a run sees neither another
        // run's settings nor the user's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        m_services.jobs.messages = &m_messages;
        m_services.jobs.passwordPrompt = &m_prompt;
        m_services.jobs.reveal = &m_reveal;
        m_services.modernChoosers = &m_choosers;
        m_services.classicChoosers = &m_classic;
        // Counts each taskbar made, so a test can check that the window creates exactly one.
        m_services.createTaskbar = [this] {
            ++m_taskbarsMade;
            return std::make_unique<testing::FakeTaskbar>();
        };
        // Builds a worker that logs its name, keeps the source path, writes `result` into zipPath
        // for a create job or into resultPath otherwise, and then posts the done message.
        auto record = [this](const char* name, const char* result) {
            return [this, name, result](JobState& job, JobSink& sink) {
                m_log.Add(name);
                m_seenSource = job.sourcePath;
                (job.createZip ? job.zipPath : job.resultPath) = result;
                sink.Post(UWM_JOB_DONE);
            };
        };
        m_services.jobs.workers = {record("zip", "/out/unpacked.txt"),
                                   record("rar", "/out/unpacked.txt"),
                                   record("create", "/out/new.zip")};
    }

    // Opens the profile keyed by the application name, which the redirected settings path places
    // in the temporary folder.
    ProfileStore Store() { return ProfileStore(QCoreApplication::applicationName()); }

    // Opens the main window, lets `act` do what a person would, then closes it.
    void RunWindow(const std::function<void(CVelmoraZipRarDlg&)>& act,
                   const QString& pendingPath = {}) {
        CVelmoraZipRarDlg window(m_services);
        // A non-empty pending path makes the window run that job on its own, as from the command
        // line, which is why act may be empty.
        window.m_strPendingPath = pendingPath;
        if (act) {
            // The zero-delay timer fires only once DoModal's event loop is running, so act sees a
            // shown window; reject then closes the window so DoModal returns.
            QTimer::singleShot(0, &window, [&] {
                act(window);
                window.reject();
            });
        }
        // Without act, the window must close itself, or this call never returns.
        window.DoModal();
    }

    QTemporaryDir m_config;
    FakeMessageBoxes m_messages;
    testing::FakePasswordPrompt m_prompt;
    testing::FakeReveal m_reveal;
    FakeChoosers m_choosers;
    FakeChoosers m_classic;
    testing::WorkerLog m_log;
    std::string m_seenSource;
    int m_taskbarsMade = 0;
    // Filled in SetUp with pointers to the members above, which are built before it and destroyed
    // after it.
    ShellServices m_services;
};

TEST_F(MainWindow, EachButtonAsksItsQuestionAndRunsItsJobToTheReveal) {
    struct Case {
        const char* button;
        const char* question;
        const char* chosen;
        const char* worker;
        const char* revealed;
    };
    const Case cases[] = {
        {"m_btnUnpackZip", "zip", "/in/a.zip", "zip", "/out/unpacked.txt"},
        {"m_btnUnpackZip", "zip", "/in/b.rar", "rar", "/out/unpacked.txt"},  // by extension
        {"m_btnUnpackRar", "rar", "/in/b.rar", "rar", "/out/unpacked.txt"},
        {"m_btnZipFile", "file", "/in/notes.txt", "create", "/out/new.zip"},
        {"m_btnZipFolder", "folder", "/in/photos", "create", "/out/new.zip"},
    };
    // The fakes are fixture members shared by every case, so each round clears what the previous
    // round recorded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        m_choosers.answer = c.chosen;
        m_choosers.asked.clear();
        m_messages.shown.clear();
        m_reveal.revealed.clear();
        m_log.runs.clear();
        RunWindow([&](CVelmoraZipRarDlg& w) { w.findChild<QPushButton*>(c.button)->click(); });
        EXPECT_EQ(m_choosers.asked, std::vector<std::string>{c.question});
        // The window must use the modern choosers; the classic set is never asked.
        EXPECT_TRUE(m_classic.asked.empty());
        EXPECT_EQ(m_log.runs, std::vector<std::string>{c.worker});
        EXPECT_EQ(m_seenSource, c.chosen);
        ASSERT_EQ(m_messages.shown.size(), 1u);
        EXPECT_EQ(m_messages.shown[0].second, "Completed successfully");
        // The revealed path is the one the worker wrote back: zipPath for a create job and
        // resultPath otherwise.
        EXPECT_EQ(m_reveal.revealed, std::vector<std::string>{c.revealed});
    }
}

// Drags URLs over the window and drops them where a person would let go, through Qt's events.
void DragAndDrop(CVelmoraZipRarDlg& window, const QList<QUrl>& urls) {
    ASSERT_TRUE(window.acceptDrops());
    QMimeData data;
    data.setUrls(urls);
    const QPoint where = window.rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // A real drag goes on to the drop only after the enter is accepted, so both must be accepted.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    ASSERT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents();  // the jobs run once the drop is over
}

TEST_F(MainWindow, DroppedArchivesUnpackAndDroppedFilesAndFoldersPack) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // Upper-case extension: the zip worker must still be chosen for it.
    const QString archive = work.path() + "/pics.ZIP";
    const QString rar = work.path() + "/set.rar";
    const QString notes = work.path() + "/notes.txt";
    const QString folder = work.path() + "/photos";
    // The files are created empty; the workers are fakes and only their paths matter.
    for (const QString& file : {archive, rar, notes}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        QList<QUrl> dropped;
        std::vector<std::string> workers;
        std::vector<std::string> sources;
        std::vector<std::string> boxes;
    };
    const std::string done = "Completed successfully";
    const Case cases[] = {
        {{QUrl::fromLocalFile(archive), QUrl::fromLocalFile(folder + "/")},
         {"zip", "create"},
         {archive.toStdString(), folder.toStdString()},
         {done, done}},
        {{QUrl::fromLocalFile(rar), QUrl::fromLocalFile(notes)},
         {"rar", "create"},
         {rar.toStdString(), notes.toStdString()},
         {done, done}},
        // what no chooser could give: a web address, a file that is gone
        {{QUrl("https://example.org/pics.zip"), QUrl::fromLocalFile(work.path() + "/gone.zip")},
         {},
         {},
         {"No file selected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped.first().toString().toStdString());
        m_log.runs.clear();
        m_messages.shown.clear();
        std::vector<std::string> sources;
        // Replaces the fixture's workers so that every source is kept in order, not only the last
        // one.
        auto recording = [&](const char* name) {
            return [&, name](JobState& job, JobSink& sink) {
                m_log.Add(name);
                sources.push_back(job.sourcePath);
                sink.Post(UWM_JOB_DONE);
            };
        };
        m_services.jobs.workers = {recording("zip"), recording("rar"), recording("create")};
        RunWindow([&](CVelmoraZipRarDlg& w) { DragAndDrop(w, c.dropped); });
        EXPECT_EQ(m_log.runs, c.workers);
        EXPECT_EQ(sources, c.sources);
        std::vector<std::string> boxes;
        for (const auto& shown : m_messages.shown) boxes.push_back(shown.second.toStdString());
        EXPECT_EQ(boxes, c.boxes);
        // A drop never asks a chooser.
        EXPECT_TRUE(m_choosers.asked.empty());
    }
}

TEST_F(MainWindow, NothingChosenSaysSoAndStartsNoJob) {
    // An empty answer is what every chooser returns on cancel.
    m_choosers.answer.clear();
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"m_btnUnpackZip", "No file selected"},
        {"m_btnUnpackRar", "No file selected"},
        {"m_btnZipFile", "No file selected"},
        {"m_btnZipFolder", "No folder selected"},
    };
    for (const auto& [button, text] : cases) {
        m_messages.shown.clear();
        RunWindow([&](CVelmoraZipRarDlg& w) { w.findChild<QPushButton*>(button)->click(); });
        ASSERT_EQ(m_messages.shown.size(), 1u);
        // Each cancel must give one error box, and no worker may run for any of the four.
        EXPECT_EQ(m_messages.shown[0].first, FakeMessageBoxes::Error);
        EXPECT_EQ(m_messages.shown[0].second, text);
    }
    EXPECT_TRUE(m_log.runs.empty());
}

// Enter presses the focused big button, as Space does; on a check box it does nothing, and it
// never closes the window.
TEST_F(MainWindow, EnterPressesTheFocusedButton) {
    m_choosers.answer.clear();
    bool stillOpen = false;
    RunWindow([&](CVelmoraZipRarDlg& w) {
        auto* button = w.findChild<QPushButton*>("m_btnZipFolder");
        button->setFocus();
        // Return on the focused button opens the folder chooser, which answers empty and so gives
        // one error box.
        QTest::keyClick(button, Qt::Key_Return);
        auto* box = w.findChild<QCheckBox*>("m_chkShowZip");
        box->setFocus();
        // QDialog normally treats Enter as pressing the default button; here Enter on the check
        // box must do nothing and leave the window open.
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        stillOpen = w.isVisible();
    });
    EXPECT_EQ(m_choosers.asked, std::vector<std::string>{"folder"});
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].second, "No folder selected");
    EXPECT_TRUE(stillOpen);
}

TEST_F(MainWindow, CommandLineJobUnpacksWithoutABoxAndEndsTheProgram) {
    struct Case {
        const char* path;
        const char* storedShowResult;
        std::vector<std::string> runs;
        std::vector<std::string> revealed;
        std::vector<QString> boxes;
    };
    // A .zip path unpacks and reveals; an upper-case .RAR path unpacks, but the stored FALSE stops
    // the reveal; a path with no known extension gives only a 'Wrong type of file' box. No case
    // shows a success box.
    const Case cases[] = {
        {"/in/pics.zip", "TRUE", {"zip"}, {"/out/unpacked.txt"}, {}},
        {"/in/B.RAR", "FALSE", {"rar"}, {}, {}},
        {"/in/x", "TRUE", {}, {}, {"Wrong type of file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_log.runs.clear();
        m_reveal.revealed.clear();
        m_messages.shown.clear();
        {
            ProfileStore store = Store();
            // Seeds the reveal setting in a store that is closed before the window runs.
            store.WriteProfileString(kSettingsSection, "ShowResultInExplorer", c.storedShowResult);
        }
        RunWindow({}, c.path);  // returns only because the window closes itself
        EXPECT_EQ(m_log.runs, c.runs);
        EXPECT_EQ(m_reveal.revealed, c.revealed);
        std::vector<QString> boxes;
        for (const auto& shown : m_messages.shown) boxes.push_back(shown.second);
        EXPECT_EQ(boxes, c.boxes);
        // The settings are written after a command-line job too.
        ProfileStore store = Store();
        EXPECT_EQ(store.GetProfileString(kSettingsSection, "ShowResultInExplorer"),
                  c.storedShowResult);
        // The binary value WP must also be written, at exactly 44 bytes.
        EXPECT_EQ(store.GetProfileBinary(kSettingsSection, "WP").size(), 44);
    }
}

TEST_F(MainWindow, CheckBoxesAreRestoredAndSavedAndTheWindowIsLaidOutAsDesigned) {
    {
        ProfileStore store = Store();
        store.WriteProfileString(kSettingsSection, "ShowInExplorer", "true");  // not "TRUE"
    }
    RunWindow([&](CVelmoraZipRarDlg& w) {
        EXPECT_EQ(w.windowTitle(), "Tarnwick 2.0");
        // The emblem at every size it was drawn in, the application's and so every window's.
        EXPECT_EQ(w.windowIcon().availableSizes(),
                  (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
        EXPECT_EQ(w.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        // Only the exact text TRUE counts as checked, so the stored lower-case value reads as
        // unchecked.
        EXPECT_FALSE(w.ShowZipInExplorer());
        EXPECT_TRUE(w.ShowResultInExplorer());   // absent: checked
        QCoreApplication::sendPostedEvents(&w);  // made once the window is on screen
        // Exactly one taskbar is made, and only once the posted events have been delivered.
        EXPECT_EQ(m_taskbarsMade, 1);
        EXPECT_NE(w.Taskbar(), nullptr);

        // Tab order is the template's: 1004, 1005, 1006, 1010, 1012, 1013.
        std::vector<QString> order;
        QWidget* widget = w.findChild<QPushButton*>("m_btnUnpackZip");
        // The first big button starts with focus.
        EXPECT_EQ(w.focusWidget(), widget);
        for (int i = 0; i < 6; ++i, widget = widget->nextInFocusChain()) {
            while (!(widget->focusPolicy() & Qt::TabFocus)) widget = widget->nextInFocusChain();
            order.push_back(widget->objectName());
        }
        EXPECT_EQ(order,
                  (std::vector<QString>{"m_btnUnpackZip", "m_btnZipFile", "m_btnZipFolder",
                                        "m_chkShowZip", "m_btnUnpackRar", "m_chkShowResult"}));

        std::vector<std::pair<QString, QColor>> captions;
        for (auto* group : w.findChildren<CaptionGroupBox*>()) {
            captions.emplace_back(group->title(), group->CaptionColour());
            EXPECT_TRUE(group->font().bold());
            // Only the group's caption is bold; nothing inside a group inherits the bold font.
            for (auto* child : group->findChildren<QWidget*>()) EXPECT_FALSE(child->font().bold());
        }
        EXPECT_EQ(captions, (std::vector<std::pair<QString, QColor>>{
                                {"Unpack ZIP or RAR file", QColor(50, 120, 60)},
                                {"Create ZIP", QColor(90, 100, 220)},
                                {"Tip", QColor(100, 100, 30)}}));
        for (auto* button : w.findChildren<QPushButton*>()) {
            // Every button shows an icon only, with no text.
            EXPECT_TRUE(button->text().isEmpty());
            EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        }
        // Unchecked here so the save on close can be seen as FALSE below.
        w.findChild<QCheckBox*>("m_chkShowResult")->setChecked(false);
    });
    ProfileStore store = Store();
    // The lower-case true that was read as unchecked is saved back as FALSE, and the box unchecked
    // above is saved as FALSE too.
    EXPECT_EQ(store.GetProfileString(kSettingsSection, "ShowInExplorer"), "FALSE");
    EXPECT_EQ(store.GetProfileString(kSettingsSection, "ShowResultInExplorer"), "FALSE");
}

}  // namespace
}  // namespace tarnwick
