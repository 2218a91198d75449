// The real program, started the way a file manager starts it for a double-clicked archive: the
// archive is unpacked beside itself and the program ends by itself.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "RarFixtureWriter.h"

namespace tarnwick {
namespace {

constexpr int kProgramTimeoutMs = 60000;

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
