// Runs under its own session bus (dbus-run-session), with a fake file manager and a listener for
// the launcher-entry signal.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <mutex>

#include "jobs/FileManagerReveal.h"
#include "jobs/LauncherEntryProgress.h"
#include "jobs/VelmoraCompact.h"
#include "support/GuiTestApp.h"
#include "support/JobFakes.h"

namespace tarnwick {
namespace {

// Bus name taken by the fake, and checked to be free in the fallback test.
constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";

// A file manager on the bus: records every ShowItems call, and answers it unless it is one that
// holds the name but has hung.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FakeFileManager(bool answers) : m_answers(answers) {}
    // Guards calls: ShowItems runs on the fake's own thread while the tests read calls from the
    // main thread.
    std::mutex mutex;
    std::vector<std::pair<QStringList, QString>> calls;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId, const QDBusMessage& message) {
        // A delayed reply stops Qt from answering on return, so the caller waits until its own
        // timeout.
        if (!m_answers) message.setDelayedReply(true);  // and no reply ever follows
        std::lock_guard lock(mutex);
        calls.emplace_back(uris, startupId);
    }

private:
    const bool m_answers;
};

// Where the desktop's default handler would have been asked to open something.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    // Found by name through the handler installed in SetUp, so its name must stay Open.
    void Open(const QUrl& url) { opened.push_back(url); }
};

// Serves the fake file manager from a thread and connection of its own, as another program
// would, so the reveal's call goes through the bus.
class FileManagerOnTheBus {
public:
    // BlockingQueuedConnection makes the constructor wait until registration has run on the new
    // thread, so Registered is set on return.
    explicit FileManagerOnTheBus(bool answers = true) : m_manager(answers) {
        m_thread.start();
        m_manager.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_manager,
            [this] {
                // A named connection of its own, apart from the test's session connection, so
                // calls from the reveal pass through the bus.
                auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                         QStringLiteral("file-manager"));
                m_registered = bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                                  &m_manager, QDBusConnection::ExportAllSlots) &&
                               bus.registerService(QString::fromLatin1(kFileManagerService));
            },
            Qt::BlockingQueuedConnection);
    }
    ~FileManagerOnTheBus() {
        // The manager is handed back to the destroying thread inside the lambda, since
        // moveToThread must run on the thread the object lives in. After the thread stops, members
        // are destroyed in reverse order, the manager before the thread.
        QThread* owner = QThread::currentThread();
        QMetaObject::invokeMethod(
            &m_manager,
            [this, owner] {
                QDBusConnection bus(QStringLiteral("file-manager"));
                bus.unregisterService(QString::fromLatin1(kFileManagerService));
                bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
                QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
                m_manager.moveToThread(owner);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool Registered() const { return m_registered; }
    FakeFileManager& Manager() { return m_manager; }

private:
    QThread m_thread;
    FakeFileManager m_manager;
    bool m_registered = false;
};

class DesktopBus : public ::testing::Test {
protected:
    void SetUp() override {
        testing::GuiTestApp();
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus: run under dbus-run-session";
        }
        // Local-file URLs go to m_urls instead of the desktop, so fallback opens are recorded, not
        // performed.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "Open");
    }
    // Removed so that no later test reaches this fixture's recorder after it is gone.
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    UrlRecorder m_urls;
};

TEST_F(DesktopBus, ARunningFileManagerIsAskedToShowTheFileSelected) {
    FileManagerOnTheBus fileManager;
    ASSERT_TRUE(fileManager.Registered());
    FileManagerReveal reveal;
    reveal.RevealInExplorer("/home/ann/new folder/pics ü.zip");
    // Waits for the bus call to finish before the calls are read.
    reveal.FinishPendingRequests();

    std::lock_guard lock(fileManager.Manager().mutex);
    ASSERT_EQ(fileManager.Manager().calls.size(), 1u);
    // The path reaches the file manager as a percent-encoded file URL, and the startup id is
    // empty.
    EXPECT_EQ(fileManager.Manager().calls[0].first,
              QStringList{"file:///home/ann/new%20folder/pics%20%C3%BC.zip"});
    EXPECT_EQ(fileManager.Manager().calls[0].second, "");
    EXPECT_TRUE(m_urls.opened.empty());
}

TEST_F(DesktopBus, WithoutAFileManagerTheFolderIsOpenedInstead) {
    // Requires that no file manager holds the name on this bus; each fake releases it when
    // destroyed.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QString::fromLatin1(kFileManagerService)));
    FileManagerReveal onTheBus;
    onTheBus.RevealInExplorer("/data/out/a.zip");
    onTheBus.FinishPendingRequests();
    // A connection name that was never connected: this reveal falls back without the bus, and its
    // folder is expected without FinishPendingRequests.
    FileManagerReveal withoutBus(QDBusConnection(QStringLiteral("no such connection")));
    withoutBus.RevealInExplorer("/b.zip");
    // Each fallback opens the file's parent: /data/out for /data/out/a.zip and / for /b.zip, in
    // call order.
    EXPECT_EQ(m_urls.opened,
              (std::vector<QUrl>{QUrl::fromLocalFile("/data/out"), QUrl::fromLocalFile("/")}));
}

// A program that holds the file manager's name but never answers: the work window closes as soon
// as the job is done, and the folder is opened once the call has timed out.
TEST_F(DesktopBus, AFileManagerThatNeverAnswersHoldsNothingUp) {
    FileManagerOnTheBus fileManager(false);
    ASSERT_TRUE(fileManager.Registered());
    constexpr int kReplyTimeoutMs = 1500;
    FileManagerReveal reveal(QDBusConnection::sessionBus(), kReplyTimeoutMs);
    testing::FakeHost host;
    testing::FakeMessageBoxes messages;
    JobServices services;
    services.messages = &messages;
    services.reveal = &reveal;
    QElapsedTimer sinceDone;
    // The clock starts when the worker posts done, so elapsed times measure what follows the job.
    services.workers.unpackZip = [&sinceDone](JobState& job, JobSink& sink) {
        job.resultPath = "/data/out/a.txt";
        sinceDone.start();
        sink.Post(UWM_JOB_DONE);
    };
    CVelmoraCompact window(host, services, nullptr);
    window.Job().sourcePath = "/data/out/a.zip";
    window.Job().interactive = false;
    window.DoModal();

    // DoModal returned well before the 1500 ms reply timeout, and no fallback has happened yet.
    EXPECT_LT(sinceDone.elapsed(), 1000);
    EXPECT_TRUE(m_urls.opened.empty());
    reveal.FinishPendingRequests();
    // Qt's coarse timers, the bus's timeout among them, may fire up to 5% early.
    EXPECT_GE(sinceDone.elapsed(), kReplyTimeoutMs * 9 / 10);
    EXPECT_EQ(m_urls.opened, std::vector<QUrl>{QUrl::fromLocalFile("/data/out")});
    std::lock_guard lock(fileManager.Manager().mutex);
    // The one ShowItems call was made and went unanswered.
    EXPECT_EQ(fileManager.Manager().calls.size(), 1u);
}

// Records the launcher-entry signals as a dock would see them.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    // Each pair is the progress value and whether progress is visible.
    std::vector<std::pair<double, bool>> updates;
    QStringList apps;
public slots:
    void Update(const QString& app, const QVariantMap& properties) {
        apps << app;
        updates.emplace_back(properties.value("progress").toDouble(),
                             properties.value("progress-visible").toBool());
    }
};

TEST_F(DesktopBus, LauncherEntryFollowsTheJobAndIsClearedAtTheEnd) {
    LauncherListener listener;
    auto dock = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"));
    // An empty service matches any sender; the dock connection is separate, so the signal is seen
    // as it travels over the bus.
    ASSERT_TRUE(dock.connect(QString(), QString::fromLatin1(kLauncherEntryPath),
                             QStringLiteral("com.canonical.Unity.LauncherEntry"),
                             QStringLiteral("Update"), &listener,
                             SLOT(Update(QString, QVariantMap))));

    struct Host : testing::FakeHost {
        LauncherEntryProgress launcher;
        // The window's taskbar progress goes to the launcher entry under test.
        TaskbarProgress* Taskbar() override { return &launcher; }
    } host;
    testing::FakeMessageBoxes messages;
    testing::FakeReveal reveal;
    JobServices services;
    services.messages = &messages;
    services.reveal = &reveal;
    services.workers.unpackZip = [](JobState& job, JobSink& sink) {
        job.totalBytes = 4;
        // Four steps of one byte out of four give progress 0.25, 0.5, 0.75 and 1.0.
        for (int i = 0; i < 4; ++i) {
            ++job.bytesDone;
            sink.ReportProgress();
        }
        sink.Post(UWM_JOB_DONE);
    };
    CVelmoraCompact window(host, services, nullptr);
    window.Job().sourcePath = "/in/a.zip";
    window.Job().interactive = false;
    window.DoModal();

    QElapsedTimer waited;
    waited.start();
    // Signals arrive asynchronously, so events are pumped until the fifth update or five seconds.
    while (listener.updates.size() < 5 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const std::vector<std::pair<double, bool>> expected = {
        {0.25, true}, {0.5, true}, {0.75, true}, {1.0, true}, {0.0, false}};
    EXPECT_EQ(listener.updates, expected);
    EXPECT_EQ(listener.apps, QStringList(5, "application://tarnwick.desktop"));
    // Closes the dock connection opened above.
    QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
}

}  // namespace
}  // namespace tarnwick

#include "DesktopBusTest.moc"
