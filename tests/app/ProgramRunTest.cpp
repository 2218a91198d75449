// The real program, started the way a file manager starts it for a double-clicked archive: the
// archive is unpacked beside itself and the program ends by itself.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <utility>
#include <vector>

#include "RarFixtureWriter.h"

namespace tarnwick {
namespace {

constexpr int kProgramTimeoutMs = 60000;

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Sha256Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        // No file manager is wanted here: the settings ask for no reveal.
        QSettings settings(m_home.path() + "/config/Tarnwick2/tarnwick.conf",
                           QSettings::NativeFormat);
        settings.setValue("Tarnwick2/ShowResultInExplorer", "FALSE");
        settings.setValue("Tarnwick2/ShowInExplorer", "FALSE");
        settings.sync();
        m_work = m_home.path() + "/work";
        ASSERT_TRUE(QDir().mkpath(m_work + "/sub"));
    }

    // Runs the program with these arguments; true when it ended by itself with exit code 0.
    bool RunProgram(const QStringList& arguments) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        program.setProcessEnvironment(environment);
        program.start(TARNWICK_PROGRAM, arguments);
        const bool ended = program.waitForFinished(kProgramTimeoutMs);
        if (!ended) program.kill();
        return ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    }

    bool RunProgramOn(const QString& archive) { return RunProgram({archive}); }

    QTemporaryDir m_home;
    QString m_work;
};

TEST_F(ProgramRun, UnpacksAZipNamedOnTheCommandLineAndEnds) {
    QFile::copy(QStringLiteral(TARNWICK_SOURCE_FILE), m_work + "/sub/notes.txt");
    QProcess zip;
    zip.setWorkingDirectory(m_work);
    zip.start("zip", {"-q", "-r", "pics.zip", "sub"});
    ASSERT_TRUE(zip.waitForFinished() && zip.exitCode() == 0) << "Info-ZIP zip is needed";
    ASSERT_TRUE(QDir(m_work + "/sub").removeRecursively());

    ASSERT_TRUE(RunProgramOn(m_work + "/pics.zip"));
    EXPECT_EQ(ReadFile(m_work + "/sub/notes.txt"), ReadFile(TARNWICK_SOURCE_FILE));
}

TEST_F(ProgramRun, UnpacksARarNamedOnTheCommandLineAndEnds) {
    testing::FixtureRecipe recipe;
    recipe.entries = {{"docs/readme.txt", "read me\n"}, {"top.bin", std::string(70000, 'x')}};
    const auto volumes = testing::WriteRarFixture(recipe, m_work.toStdString(), "bundle");

    ASSERT_TRUE(RunProgramOn(QString::fromStdString(volumes.front())));
    EXPECT_EQ(ReadFile(m_work + "/docs/readme.txt"), "read me\n");
    EXPECT_EQ(ReadFile(m_work + "/top.bin"), QByteArray(70000, 'x'));
}

// Entries only the engine host decodes: the program starts its host program, which reads them.
TEST_F(ProgramRun, UnpacksEntriesThatTheEngineHostDecodesAndEnds) {
    const QString rar = QStringLiteral(TARNWICK_SHARED_FIXTURES "/rar/");
    const QString zip = QStringLiteral(TARNWICK_ZIP_FIXTURES "/");
    const struct {
        QString archive;
        std::vector<std::pair<QString, QByteArray>> files;  // name, SHA-256 of its content
    } cases[] = {
        // RAR 2.9's method: our own decoder
        {rar + "rar_compress_normal.rar",
         {{"LibarchiveAddingTest.html",
           "ee16390e87152d7dec632ae2b37566da6135966e46b5166e6f40a1c827fa61ad"},
          {"testdir/test.txt",
           "5a5f16e01faf8adf92eb4499a2d3e93010c4b41dbb7f698f4a8466d9f58e6dd2"}}},
        // RAR 5.0's method: libarchive
        {rar + "rar5_compressed.rar",
         {{"test.bin", "588870a2dade35c2650fbb7898c9a9c7f21fce7c281198604e8d0c9737f2c375"}}},
        // ZIP's PPMd: libarchive's stream engine
        {zip + "7z-ppmd.zip",
         {{"text.txt", Sha256Hex(ReadFile(zip + "payload/text.txt"))},
          {"sub/repeats.bin", Sha256Hex(ReadFile(zip + "payload/sub/repeats.bin"))}}},
    };
    for (const auto& c : cases) {
        const QString folder = m_work + "/" + QFileInfo(c.archive).completeBaseName();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString archive = folder + "/" + QFileInfo(c.archive).fileName();
        ASSERT_TRUE(QFile::copy(c.archive, archive)) << c.archive.toStdString();
        ASSERT_TRUE(RunProgramOn(archive)) << c.archive.toStdString();
        for (const auto& [name, sha256] : c.files) {
            EXPECT_EQ(Sha256Hex(ReadFile(folder + "/" + name)), sha256) << name.toStdString();
        }
    }
}

// "--create-zip" packs a folder or a file beside itself and ends, as the program ends after a
// double-clicked archive: no box waits for a click.
TEST_F(ProgramRun, CreateZipPacksAFolderOrAFileBesideItselfAndEnds) {
    QFile::copy(QStringLiteral(TARNWICK_SOURCE_FILE), m_work + "/sub/notes.txt");
    ASSERT_TRUE(RunProgram({"--create-zip", m_work + "/sub"}));
    ASSERT_TRUE(QFile::exists(m_work + "/sub.zip"));
    ASSERT_TRUE(RunProgram({"--create-zip", m_work + "/sub/notes.txt"}));
    ASSERT_TRUE(QFile::exists(m_work + "/sub/notes.zip"));

    // unzip -Z1 lists the names each archive holds
    for (const auto& [archive, names] :
         {std::pair{m_work + "/sub.zip", QByteArray("sub/\nsub/notes.txt\n")},
          std::pair{m_work + "/sub/notes.zip", QByteArray("notes.txt\n")}}) {
        QProcess unzip;
        unzip.start("unzip", {"-Z1", archive});
        ASSERT_TRUE(unzip.waitForFinished() && unzip.exitCode() == 0) << "unzip is needed";
        EXPECT_EQ(unzip.readAllStandardOutput(), names) << archive.toStdString();
    }
}

// The engines and the libraries they decode with are the engine host's alone: the program maps
// none of them while its main window is up, and holds none of our own RAR decoder's code.
TEST(ProgramLibraries, TheProgramHoldsNoEngineOrItsLibraries) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", home.path());
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    program.setProcessEnvironment(environment);
    program.start(TARNWICK_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted());
    // the platform plugin is loaded as the application is made, after every library the program
    // links and before the main window
    const QString maps = QString("/proc/%1/maps").arg(program.processId());
    QByteArray mapped;
    for (QDeadlineTimer deadline(kProgramTimeoutMs);
         !(mapped = ReadFile(maps)).contains("libqoffscreen") && !deadline.hasExpired();) {
        QThread::msleep(20);
    }
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(mapped.contains("libqoffscreen")) << "the program never made its application";
    EXPECT_TRUE(mapped.contains("libQt6Widgets"));
    for (const char* library : {"/libarchive.so", "/libunarr.so"}) {
        EXPECT_FALSE(mapped.contains(library)) << library;
    }

    QProcess nm;
    nm.start("nm", {"-C", TARNWICK_PROGRAM});
    ASSERT_TRUE(nm.waitForFinished(kProgramTimeoutMs) && nm.exitCode() == 0) << "nm is needed";
    const QByteArray symbols = nm.readAllStandardOutput();
    EXPECT_TRUE(symbols.contains("tarnwick::UnpackRarWorker"));
    EXPECT_FALSE(symbols.contains("tarnwick::rar29::")) << "our own RAR 2.9 decoder and its PPMd";
}

// Without any display the program could not open a window, so an answer proves it opened none.
TEST(ProgramInformation, HelpAndVersionPrintOnStdoutAndExitWithoutADisplay) {
    const struct {
        QString argument;
        QByteArray startOfOutput;
    } cases[] = {{"--version", "Tarnwick 2.0\n"}, {"--help", "Usage: tarnwick [ARCHIVE]\n"}};
    for (const auto& c : cases) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(name);
        }
        program.setProcessEnvironment(environment);
        program.start(TARNWICK_PROGRAM, {c.argument});
        ASSERT_TRUE(program.waitForFinished(kProgramTimeoutMs)) << c.argument.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << c.argument.toStdString();
        EXPECT_TRUE(program.readAllStandardOutput().startsWith(c.startOfOutput))
            << c.argument.toStdString();
        EXPECT_EQ(program.readAllStandardError(), QByteArray());
    }
}

// Without a display the program says so in one line instead of aborting with Qt's advice to
// reinstall it (and a core): none at all, and one named that nobody answers on.
TEST(ProgramWithoutDisplay, SaysItNeedsAGraphicalSessionAndExitsWithStatusOne) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QByteArray expected =
        "tarnwick: needs a graphical session, and no display could be opened "
        "(\"tarnwick --help\" prints the usage without one)\n";
    for (const QString& display : {QString(), QStringLiteral(":97")}) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(name);
        }
        if (!display.isEmpty()) environment.insert("DISPLAY", display);
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(work.path());
        program.start(TARNWICK_PROGRAM, {work.path() + "/a.zip"});
        ASSERT_TRUE(program.waitForFinished(kProgramTimeoutMs)) << display.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << display.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << display.toStdString();
        EXPECT_EQ(program.readAllStandardError(), expected) << display.toStdString();
        EXPECT_EQ(program.readAllStandardOutput(), QByteArray());
        EXPECT_EQ(QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList())
            << "no core, nothing written";
    }
}

}  // namespace
}  // namespace tarnwick
