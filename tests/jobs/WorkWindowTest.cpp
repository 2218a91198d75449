/*
 * Exercises CVelmoraCompact, the modal work window, with a fake host, message boxes, password
 * prompt and reveal. The fixture routes every engine through WorkerLog, so each test sees which
 * engine ran. Run builds a window for one job and optionally pokes it from a 1 ms timer while
 * DoModal spins. It then records the final password, bar value and title. The tests cover success,
 * status text fitting, notices and errors, engine choice by extension, each way to cancel, jobs
 * started before the window, and the password retry loop.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <thread>

#include "jobs/JobEvents.h"
#include "jobs/JobRun.h"
#include "jobs/PathRules.h"
#include "jobs/VelmoraCompact.h"
#include "support/GuiTestApp.h"
#include "support/JobFakes.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::FakeMessageBoxes;
namespace fs = std::filesystem;

// Writes size bytes of 'x', so the cancel tests can check on disk whether an output survived.
void WriteFile(const fs::path& path, std::size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// A worker that stops only when asked to, as a long job would.
void RunUntilCancelled(JobState& job) {
    while (!job.cancelRequested) std::this_thread::sleep_for(1ms);
}

class WorkWindow : public ::testing::Test {
protected:
    void SetUp() override {
        testing::GuiTestApp();
        ASSERT_TRUE(m_folder.isValid());
        m_services.messages = &m_messages;
        m_services.passwordPrompt = &m_prompt;
        m_services.reveal = &m_reveal;
        // Each engine slot logs its name and then calls m_unpack or m_create. The lambdas capture
        // this, so a test that replaces those members before Run changes the work without
        // re-registering anything.
        m_services.workers.unpackZip = [this](JobState& job, JobSink& sink) {
            m_log.Add("zip");
            m_unpack(job, sink);
        };
        m_services.workers.unpackRar = [this](JobState& job, JobSink& sink) {
            m_log.Add("rar");
            m_unpack(job, sink);
        };
        m_services.workers.createZip = [this](JobState& job, JobSink& sink) {
            m_log.Add("create");
            m_create(job, sink);
        };
    }

    // Runs one job the way the main window does and returns its final title. `started`: the job
    // already running, as a double-click starts it.
    QString Run(const std::string& source, bool interactive, bool createZip,
                const std::function<void(CVelmoraCompact&)>& whileOpen = {},
                std::unique_ptr<JobRun> started = nullptr) {
        // A pre-started JobRun already carries its own job, so source and flags are filled in only
        // when the window starts the job itself.
        const bool running = started != nullptr;
        CVelmoraCompact window(m_host, m_services, nullptr, std::move(started));
        if (!running) {
            window.Job().sourcePath = source;
            window.Job().interactive = interactive;
            window.Job().createZip = createZip;
        }
        QTimer poke;
        if (whileOpen) {
            // The timer keeps firing inside DoModal's event loop, so whileOpen runs many times
            // mid-job; the callbacks guard themselves accordingly.
            QObject::connect(&poke, &QTimer::timeout, [&] { whileOpen(window); });
            poke.start(1);
        }
        window.DoModal();
        // Read after DoModal returns; the window's job is still reachable until the window goes
        // out of scope.
        m_finalPassword = window.Job().password;
        m_finalBar = window.findChild<QProgressBar*>()->value();
        return window.windowTitle();
    }

    std::string Path(const char* name) const {
        return (m_folder.path() + '/' + name).toStdString();
    }

    QTemporaryDir m_folder;
    testing::FakeHost m_host;
    FakeMessageBoxes m_messages;
    testing::FakePasswordPrompt m_prompt;
    testing::FakeReveal m_reveal;
    testing::WorkerLog m_log;
    JobServices m_services;
    // The default workers finish at once with UWM_JOB_DONE and report no progress.
    JobWorker m_unpack = [](JobState&, JobSink& sink) { sink.Post(UWM_JOB_DONE); };
    JobWorker m_create = [](JobState&, JobSink& sink) { sink.Post(UWM_JOB_DONE); };
    std::string m_finalPassword;
    int m_finalBar = -1;
};

TEST_F(WorkWindow, SuccessMovesTheBarForwardThenShowsTheBoxAndRevealsWhatWasAsked) {
    struct Case {
        bool interactive, createZip, showZip, showResult;
        bool box;
        const char* revealed;  // nullptr: no reveal
    };
    // Whether a success box appears follows interactive alone. For an unpack, showResult reveals
    // resultPath; for a create, showZip reveals zipPath. The other flag reveals nothing.
    const Case cases[] = {
        {true, false, false, true, true, "/out/first.txt"},
        {true, false, true, false, true, nullptr},
        {false, false, false, true, false, "/out/first.txt"},  // command line: no box, still shown
        {true, true, true, false, true, "/out/new.zip"},
        {true, true, false, true, true, nullptr},
    };
    m_unpack = [](JobState& job, JobSink& sink) {
        job.totalBytes = 200;
        // With a total of 200, the running sums 50, 70, 170 and 200 give 25, 35, 85 and 100
        // percent.
        for (int step : {50, 20, 100, 30}) {  // 25 %, 35 %, 85 %, 100 %
            job.bytesDone += step;
            sink.ReportProgress();
        }
        job.resultPath = "/out/first.txt";
        sink.Post(UWM_JOB_DONE);
    };
    m_create = [](JobState& job, JobSink& sink) {
        job.zipPath = "/out/new.zip";
        sink.Post(UWM_JOB_DONE);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.interactive << c.createZip << c.showZip << c.showResult);
        m_messages.shown.clear();
        m_reveal.revealed.clear();
        m_host.taskbar.values.clear();
        m_host.showZip = c.showZip;
        m_host.showResult = c.showResult;
        // A create job packs the temporary folder (with a trailing '/'); an unpack uses a fixed
        // archive path.
        const std::string source = c.createZip ? Path("") : "/in/a.zip";
        const QString title = Run(source, c.interactive, c.createZip);

        EXPECT_EQ(title, c.createZip ? "Creating ZIP file" : "Unpacking");
        EXPECT_EQ(m_finalBar, 100);
        if (c.box) {
            ASSERT_EQ(m_messages.shown.size(), 1u);
            EXPECT_EQ(m_messages.shown[0].first, FakeMessageBoxes::Information);
            EXPECT_EQ(m_messages.shown[0].second, "Completed successfully");
        } else {
            EXPECT_TRUE(m_messages.shown.empty());
        }
        EXPECT_EQ(m_reveal.revealed,
                  c.revealed ? std::vector<std::string>{c.revealed} : std::vector<std::string>{});
        // The taskbar receives each percent the unpack reported, then -1 at the end. The create
        // worker reports no progress, so only -1 appears.
        const std::vector<int> taskbar =
            c.createZip ? std::vector<int>{-1} : std::vector<int>{25, 35, 85, 100, -1};
        EXPECT_EQ(m_host.taskbar.values, taskbar);
    }
}

TEST_F(WorkWindow, TheStatusLineShowsTheSourceNameShortenedToFit) {
    // A 300-character name cannot fit the label, which forces the shortened form.
    const std::string longName = std::string(300, 'n') + ".zip";
    for (const std::string& source : {"/in/" + longName, std::string("/in/folder/")}) {
        QString shown;
        int width = 0, room = 0;
        Run(source, true, false, [&](CVelmoraCompact& w) {
            // The first QLabel is taken as the status line, read while the job runs.
            auto* status = w.findChildren<QLabel*>().at(0);
            shown = status->text();
            width = status->fontMetrics().horizontalAdvance(shown);
            room = status->width();
        });
        if (source.back() == '/') {
            EXPECT_TRUE(shown.isEmpty());  // a trailing separator leaves no name
        } else {
            EXPECT_TRUE(shown.contains("...")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(".zip"));
            // Measured with the label's own font, the fitted text stays within the label's width
            // and keeps its ".zip" tail.
            EXPECT_LE(width, room);
        }
    }
}

// A create job is always started from the main window; a command-line unpack shows no success
// box, so its notices stand alone.
TEST_F(WorkWindow, NoticesFollowTheSuccessLineOrStandAloneWithoutIt) {
    const JobWorker withNotices = [](JobState& job, JobSink& sink) {
        job.notices = {"first notice", "second notice"};
        sink.Post(UWM_JOB_DONE);
    };
    m_create = withNotices;
    m_unpack = withNotices;
    for (const bool interactive : {true, false}) {
        m_messages.shown.clear();
        // The interactive pass creates a ZIP of the temporary folder; the other pass is a
        // command-line unzip.
        Run(interactive ? Path("") : "/in/a.zip", interactive, interactive);
        ASSERT_EQ(m_messages.shown.size(), 1u);
        EXPECT_EQ(m_messages.shown[0].first, FakeMessageBoxes::Information);
        // Lines are joined with CRLF. Without the success line, no leading separator appears.
        EXPECT_EQ(m_messages.shown[0].second,
                  interactive ? "Completed successfully\r\nfirst notice\r\nsecond notice"
                              : "first notice\r\nsecond notice");
    }
}

TEST_F(WorkWindow, ErrorsAreShownTogetherEachEndedByALineBreak) {
    m_unpack = [](JobState& job, JobSink& sink) {
        job.errors = {"A", "B"};
        job.resultPath = "/out/first.txt";
        sink.Post(UWM_JOB_DONE);
    };
    Run("/in/a.rar", true, false);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].first, FakeMessageBoxes::Error);
    // Each error ends with CRLF. An error outcome reveals nothing, even though resultPath was set.
    EXPECT_EQ(m_messages.shown[0].second, "A\r\nB\r\n");
    EXPECT_TRUE(m_reveal.revealed.empty());
    EXPECT_EQ(m_log.runs, std::vector<std::string>{"rar"});
}

// The notice of older files set aside is one more line in the box the job shows anyway; a
// double-click job, which shows no success box, shows it alone, and nothing without it.
TEST_F(WorkWindow, TheNoticeIsOneMoreLineOfTheBox) {
    const struct {
        bool interactive;
        std::vector<std::string> errors;
        std::vector<std::string> notices;
        std::vector<std::pair<FakeMessageBoxes::Kind, QString>> shown;
    } cases[] = {
        {true, {}, {"N"}, {{FakeMessageBoxes::Information, "Completed successfully\r\nN"}}},
        {true, {"A"}, {"N", "M"}, {{FakeMessageBoxes::Error, "A\r\nN\r\nM\r\n"}}},
        {false, {}, {"N"}, {{FakeMessageBoxes::Information, "N"}}},
        {false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        m_messages.shown.clear();
        m_unpack = [&c](JobState& job, JobSink& sink) {
            job.errors = c.errors;
            job.notices = c.notices;
            sink.Post(UWM_JOB_DONE);
        };
        Run("/in/a.zip", c.interactive, false);
        // With errors, the box becomes Error and the notices follow the errors, every line ending
        // in CRLF. A command-line job with neither errors nor notices shows no box at all.
        EXPECT_EQ(m_messages.shown, c.shown);
    }
}

TEST_F(WorkWindow, TheEngineFollowsTheExtensionAndOtherFilesAreRefused) {
    struct Case {
        const char* source;
        bool interactive;
        const char* worker;  // nullptr: refused with "Wrong type of file"
        const char* title;
    };
    // An upper-case ".ZIP" still selects the ZIP engine. Anything other than zip or rar never
    // starts a worker and leaves the window's idle title.
    const Case cases[] = {
        {"/in/DATA.ZIP", false, "zip", "Unpacking"},
        {"/in/data.rar", true, "rar", "Unpacking"},  // e.g. chosen through the ZIP button
        {"/in/data.7z", false, nullptr, "Tarnwick 2.0"},
        {"/in/notes.txt", true, nullptr, "Tarnwick 2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        m_messages.shown.clear();
        m_log.runs.clear();
        EXPECT_EQ(Run(c.source, c.interactive, false), c.title);
        if (c.worker) {
            EXPECT_EQ(m_log.runs, std::vector<std::string>{c.worker});
        } else {
            EXPECT_TRUE(m_log.runs.empty());
            ASSERT_EQ(m_messages.shown.size(), 1u);
            EXPECT_EQ(m_messages.shown[0].first, FakeMessageBoxes::Error);
            EXPECT_EQ(m_messages.shown[0].second, "Wrong type of file");
        }
    }
}

TEST_F(WorkWindow, EveryCloseRequestOnlyCancelsAndCancelWinsOverErrors) {
    // Each way a person can close the window while the worker runs.
    const std::vector<std::function<void(CVelmoraCompact&)>> closers = {
        [](CVelmoraCompact& w) { w.close(); },
        [](CVelmoraCompact& w) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&w, &escape);
        },
        [](CVelmoraCompact& w) {
            for (auto* button : w.findChildren<QPushButton*>()) {
                if (button->text() == "Cancel") button->click();
            }
        },
        // Enter on the focused Cancel button presses it, as in other desktop dialogs.
        [](CVelmoraCompact& w) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(w.focusWidget(), &enter);
        },
    };
    const std::string partial = Path("partial.bin");
    // The worker writes a partial output first, so a closer fires only when there is something the
    // window could delete. It then waits for the cancel flag and ends with an abort error.
    m_unpack = [&](JobState& job, JobSink& sink) {
        job.currentOutputPath = partial;
        WriteFile(partial, 10);
        RunUntilCancelled(job);
        job.errors.push_back("Operation aborted");
        sink.Post(UWM_JOB_DONE);
    };
    for (const auto& closer : closers) {
        m_messages.shown.clear();
        bool closedEarly = false;
        bool asked = false;
        Run("/in/a.zip", true, false, [&](CVelmoraCompact& w) {
            // Acts once, only after the unpack is running and its partial file exists.
            if (asked || w.windowTitle() != "Unpacking" || !fs::exists(partial)) return;
            asked = true;
            closer(w);
            // Each close path may only request cancellation. The window must stay up until the
            // worker posts its end.
            closedEarly |= !w.isVisible();  // the worker has not answered yet
        });
        EXPECT_FALSE(closedEarly);
        // The abort error is never shown: a cancelled job suppresses the error box.
        EXPECT_TRUE(m_messages.shown.empty());
        // the run that was cancelled cleans up after itself; the window deletes nothing
        EXPECT_TRUE(fs::exists(partial));
        fs::remove(partial);
        EXPECT_TRUE(m_reveal.revealed.empty());
    }
}

// The worker has placed its last file and not yet posted its end when the person cancels: the
// job counts as cancelled (no success box, nothing revealed), and its finished file stays.
TEST_F(WorkWindow, ACancelAfterTheLastFileIsACancel) {
    const std::string last = Path("last.bin");
    m_unpack = [&](JobState& job, JobSink& sink) {
        WriteFile(last, 10);
        job.currentOutputPath = last;
        job.resultPath = last;
        // Every byte is counted as done and resultPath is set, so only the cancel flag separates
        // this run from a success.
        job.bytesDone = job.totalBytes;
        RunUntilCancelled(job);
        sink.Post(UWM_JOB_DONE);
    };
    Run("/in/a.zip", true, false, [&](CVelmoraCompact& w) {
        // RequestCancel is called on each tick once the file exists, while the worker is still
        // waiting to post UWM_JOB_DONE.
        if (fs::exists(last)) w.RequestCancel();
    });
    EXPECT_TRUE(m_messages.shown.empty());
    EXPECT_TRUE(m_reveal.revealed.empty());
    EXPECT_TRUE(fs::exists(last));
}

TEST_F(WorkWindow, ACancelledCreateJobDeletesNothing) {
    const std::string source = Path("keep.txt");
    WriteFile(source, 5);
    m_create = [&](JobState& job, JobSink& sink) {
        job.currentOutputPath = source;  // the progress callback names the source being added
        RunUntilCancelled(job);
        sink.Post(UWM_JOB_DONE);
    };
    Run(source, true, true, [](CVelmoraCompact& w) { w.RequestCancel(); });
    // currentOutputPath names the source, yet cancelling leaves the source in place.
    EXPECT_TRUE(fs::exists(source));
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(WorkWindow, CancelDuringALongSizeCountClosesWithoutAWorker) {
    const fs::path big = Path("big");
    fs::create_directories(big / "inner");
    // Four hundred files make the size count that comes before a create job run long enough for
    // the close to land during it.
    for (int i = 0; i < 400; ++i) WriteFile(big / "inner" / std::to_string(i), 1);
    m_host.taskbar.values.clear();
    Run(big.string(), true, true, [](CVelmoraCompact& w) {
        if (w.windowTitle() == "Creating ZIP file") w.close();
    });
    // No worker ran, no box showed and the taskbar was never touched, so closing during the count
    // ends the job before it starts.
    EXPECT_TRUE(m_log.runs.empty());
    EXPECT_TRUE(m_messages.shown.empty());
    EXPECT_TRUE(m_host.taskbar.values.empty());
}

TEST_F(WorkWindow, CreateJobStartsWithTheCountedSizeAndTheSourceParent) {
    const fs::path source = Path("src");
    fs::create_directories(source / "sub");
    WriteFile(source / "a", 100);
    WriteFile(source / "sub" / "b", 23);
    fs::create_directory_symlink(source / "sub", source / "loop");  // not followed
    fs::create_symlink(source / "a", source / "alias");             // packed as a link: nothing
    JobState seen;
    m_create = [&](JobState& job, JobSink& sink) {
        seen.totalBytes = job.totalBytes;
        seen.sourceParentPath = job.sourceParentPath;
        sink.Post(UWM_JOB_DONE);
    };
    Run(source.string(), true, true);
    // 100 + 23 bytes: the directory link is not walked and the file link adds nothing, so only a
    // and sub/b count.
    EXPECT_EQ(seen.totalBytes, 123);
    // The parent of the source folder is the temporary folder itself.
    EXPECT_EQ(seen.sourceParentPath, m_folder.path().toStdString());
}

TEST_F(WorkWindow, AJobStartedBeforeTheWindowEndsAsIfTheWindowHadStartedIt) {
    m_unpack = [](JobState& job, JobSink& sink) {
        job.totalBytes = 200;
        for (int step : {50, 150}) {
            job.bytesDone += step;
            sink.ReportProgress();
        }
        job.resultPath = "/out/first.txt";
        // Only the locked archive, with no password, asks for one. The window then prompts and
        // reruns the worker with "secret".
        sink.Post(job.password.empty() && job.sourcePath == "/in/locked.zip" ? UWM_NEED_PASSWORD
                                                                             : UWM_JOB_DONE);
    };
    m_host.showResult = true;
    for (const char* source : {"/in/a.zip", "/in/B.RAR", "/in/locked.zip"}) {
        SCOPED_TRACE(source);
        m_log.runs.clear();
        m_reveal.revealed.clear();
        m_host.taskbar.values.clear();
        m_prompt = {};
        m_prompt.answers = {{true, "secret"}};
        // StartUnpackEarly starts the worker on the chosen engine before any window exists. For an
        // unsupported type it returns null, as checked at the end.
        auto started = StartUnpackEarly(source, m_services.workers);
        ASSERT_NE(started, nullptr);
        started->worker.Join();  // all it reports waits for the window
        // Run's source and flags are ignored for a started job. The window still finishes with its
        // own title, bar and reveal.
        EXPECT_EQ(Run(source, false, false, {}, std::move(started)), "Unpacking");
        EXPECT_EQ(m_finalBar, 100);
        // The worker reported 25 % and 100 % before the window existed, yet the taskbar receives
        // only 100, then -1.
        EXPECT_EQ(m_host.taskbar.values, (std::vector<int>{100, -1}));
        EXPECT_EQ(m_reveal.revealed, std::vector<std::string>{"/out/first.txt"});
        const std::string worker = ExtensionOf(source) == "rar" ? "rar" : "zip";
        const bool locked = std::string(source) == "/in/locked.zip";
        // the password prompt's second run is the window's own
        const std::vector<std::string> runs(locked ? 2 : 1, worker);
        EXPECT_EQ(m_log.runs, runs);
        // The locked archive prompts exactly once; the others never prompt.
        EXPECT_EQ(m_prompt.rejectedWhenAsked.size(), locked ? 1u : 0u);
    }
    // the window refuses other files itself, so nothing starts early for them
    EXPECT_EQ(StartUnpackEarly("/in/data.7z", m_services.workers), nullptr);
}

TEST_F(WorkWindow, CancelStopsAJobStartedBeforeTheWindow) {
    m_unpack = [](JobState& job, JobSink& sink) {
        RunUntilCancelled(job);
        job.errors.push_back("Operation aborted");
        sink.Post(UWM_JOB_DONE);
    };
    m_messages.shown.clear();
    Run(
        "/in/a.zip", false, false,
        [](CVelmoraCompact& w) {
            for (auto* button : w.findChildren<QPushButton*>()) {
                // Clicks only once the title shows the job is running, so the cancel reaches the
                // pre-started worker.
                if (button->text() == "Cancel" && w.windowTitle() == "Unpacking") button->click();
            }
        },
        StartUnpackEarly("/in/a.zip", m_services.workers));
    // Cancel also suppresses the abort error for a job the window did not start.
    EXPECT_TRUE(m_messages.shown.empty());
    EXPECT_TRUE(m_reveal.revealed.empty());
}

TEST_F(WorkWindow, PasswordLoopAsksAgainWithTheWrongPasswordWording) {
    struct Case {
        const char* source;
        std::vector<testing::FakePasswordPrompt::Answer> answers;
        std::vector<bool> rejectedWhenAsked;
        std::vector<std::string> runs;
        bool completed;
    };
    // The ZIP worker asks again with UWM_NEED_PASSWORD; the RAR one reports UWM_WRONG_PASSWORD.
    const Case cases[] = {
        {"/in/a.zip",
         {{true, "wrong"}, {true, "right"}},
         {false, true},
         {"zip", "zip", "zip"},
         true},
        {"/in/a.rar",
         {{true, "wrong"}, {true, "right"}},
         {false, true},
         {"rar", "rar", "rar"},
         true},
        {"/in/a.zip", {{false, ""}}, {false}, {"zip"}, false},
    };
    // One worker serves both engines. Only "right" succeeds; a non-empty wrong password on a .rar
    // source posts UWM_WRONG_PASSWORD, and everything else posts UWM_NEED_PASSWORD.
    m_unpack = [](JobState& job, JobSink& sink) {
        if (job.password == "right") {
            sink.Post(UWM_JOB_DONE);
        } else if (!job.password.empty() && ExtensionOf(job.sourcePath) == "rar") {
            sink.Post(UWM_WRONG_PASSWORD);
        } else {
            sink.Post(UWM_NEED_PASSWORD);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        m_prompt = {};
        m_prompt.answers = c.answers;
        m_messages.shown.clear();
        m_log.runs.clear();
        Run(c.source, true, false);
        // The second ask is flagged as a rejection for both engines, so both end messages lead to
        // the same retry wording.
        EXPECT_EQ(m_prompt.rejectedWhenAsked, c.rejectedWhenAsked);
        EXPECT_EQ(m_log.runs, c.runs);
        EXPECT_EQ(m_messages.shown.size(), c.completed ? 1u : 0u);
        if (!c.completed) {
            // Cancelling the prompt leaves no password behind and shows no box.
            EXPECT_TRUE(m_finalPassword.empty());
        }
    }
}

}  // namespace
}  // namespace tarnwick
