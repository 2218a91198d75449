// The real program on a session bus of its own (the binary runs under dbus-run-session). It ends
// without taking Qt apart, so what it sent the bus before its end must have left all the same.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>
#include <vector>

namespace tarnwick {
namespace {

constexpr int kProgramTimeoutMs = 60000;
constexpr int kBusDeliveryMs = 5000;

// Notes "progress-visible" of every launcher-entry update the bus delivers, in order.
class LauncherEntryListener : public QObject {
    Q_OBJECT
public:
    std::vector<bool> visible;

public slots:
    void Update(const QString& /*application*/, const QVariantMap& properties) {
        visible.push_back(properties.value(QStringLiteral("progress-visible")).toBool());
    }
};

TEST(ProgramOnTheBus, TheLauncherEntrysLastUpdateLeavesBeforeTheProgramEnds) {
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus: run under dbus-run-session";
    LauncherEntryListener listener;
    ASSERT_TRUE(
        bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                    QStringLiteral("Update"), &listener, SLOT(Update(QString, QVariantMap))));

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings settings(home.path() + "/config/Tarnwick2/tarnwick.conf", QSettings::NativeFormat);
    settings.setValue("Tarnwick2/ShowResultInExplorer", "FALSE");  // no file manager here
    settings.sync();
    const QString work = home.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_SOURCE_FILE), work + "/sub/notes.txt"));
    QProcess zip;
    zip.setWorkingDirectory(work);
    zip.start("zip", {"-q", "-r", "pics.zip", "sub"});
    ASSERT_TRUE(zip.waitForFinished() && zip.exitCode() == 0) << "Info-ZIP zip is needed";
    ASSERT_TRUE(QDir(work + "/sub").removeRecursively());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    program.setProcessEnvironment(environment);
    program.start(TARNWICK_PROGRAM, {work + "/pics.zip"});
    ASSERT_TRUE(program.waitForFinished(kProgramTimeoutMs));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(work + "/sub/notes.txt"));

    // The program has ended; the bus hands on what it took from it, in order.
    QElapsedTimer waited;
    waited.start();
    while ((listener.visible.empty() || listener.visible.back()) &&
           waited.elapsed() < kBusDeliveryMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_FALSE(listener.visible.empty()) << "no launcher-entry update reached the bus";
    EXPECT_FALSE(listener.visible.back()) << "the update that hides the progress was lost";
}

}  // namespace
}  // namespace tarnwick

#include "ProgramBusTest.moc"
