/*
 * Checks ProfileStore and the window-placement helpers against a settings folder of their own. The
 * fixture points user-scope native QSettings at a temporary folder before making a fresh
 * ProfileStore, so each test writes Tarnwick2/tarnwick-test.conf there and can read that file back
 * with QSettings to see what reached the disk. The tests cover how check-box words are read and
 * written, that an unchanged value leaves the file alone, the 44-byte placement layout, and
 * restoring a minimised placement as a normal window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include <sys/stat.h>

#include "app/ProfileStore.h"
#include "app/WindowPlacement.h"

namespace tarnwick {
namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        // This must come before the store is made, so its file lands in the temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        m_store = std::make_unique<ProfileStore>(QStringLiteral("tarnwick-test"));
    }
    QString ConfigFile() const { return m_folder.path() + "/Tarnwick2/tarnwick-test.conf"; }

    QTemporaryDir m_folder;
    std::unique_ptr<ProfileStore> m_store;
};

TEST_F(Settings, CheckBoxValuesAreReadByTheExactWord) {
    struct Case {
        const char* stored;  // nullptr: absent
        bool checked;
    };
    // Order matters: all cases share one store and a written value stays, so the absent case must
    // come first. Only a missing value, an empty one or the exact word TRUE reads as checked.
    const Case cases[] = {{nullptr, true},  {"", true},      {"TRUE", true},
                          {"FALSE", false}, {"true", false}, {"yes", false}};
    for (const auto& c : cases) {
        if (c.stored) {
            m_store->WriteProfileString(kSettingsSection, "ShowInExplorer", c.stored);
        }
        EXPECT_EQ(ReadCheckBoxSetting(*m_store, "ShowInExplorer"), c.checked)
            << (c.stored ? c.stored : "(absent)");
    }
}

TEST_F(Settings, CheckBoxValuesAreWrittenAsTrueOrFalse) {
    WriteCheckBoxSetting(*m_store, "ShowResultInExplorer", false);
    EXPECT_EQ(m_store->GetProfileString(kSettingsSection, "ShowResultInExplorer"), "FALSE");
    WriteCheckBoxSetting(*m_store, "ShowResultInExplorer", true);
    EXPECT_EQ(m_store->GetProfileString(kSettingsSection, "ShowResultInExplorer"), "TRUE");
    // The values live in the user's configuration folder under the company key and section.
    QSettings file(ConfigFile(), QSettings::NativeFormat);
    EXPECT_EQ(file.value("Tarnwick2/ShowResultInExplorer").toString(), "TRUE");
}

// The file is replaced at every write (a new file renamed over it), so its inode tells a write.
ino_t InodeOf(const QString& path) {
    struct stat status {};
    // Yields 0 when stat fails, so the check below also catches a file that was never written.
    return stat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(Settings, AValueTheFileHoldsIsNotWrittenAgain) {
    const QByteArray placement = WindowPlacement{}.ToBytes();
    m_store->WriteProfileString(kSettingsSection, "ShowInExplorer", "TRUE");
    m_store->WriteProfileBinary(kSettingsSection, "WP", placement);
    const ino_t written = InodeOf(ConfigFile());
    ASSERT_NE(written, 0u);
    m_store->WriteProfileString(kSettingsSection, "ShowInExplorer", "TRUE");
    m_store->WriteProfileBinary(kSettingsSection, "WP", placement);
    // The same values are written again, string and binary alike; the inode is unchanged, so the
    // file was not replaced.
    EXPECT_EQ(InodeOf(ConfigFile()), written);
    // a value that differs is written at once, as before
    m_store->WriteProfileString(kSettingsSection, "ShowInExplorer", "FALSE");
    EXPECT_NE(InodeOf(ConfigFile()), written);
    QSettings file(ConfigFile(), QSettings::NativeFormat);
    EXPECT_EQ(file.value("Tarnwick2/ShowInExplorer").toString(), "FALSE");
}

TEST_F(Settings, PlacementRoundTripsAs44LittleEndianBytes) {
    WindowPlacement placement;
    placement.showState = WindowPlacement::kMaximised;
    placement.normalLeft = -20;
    placement.normalTop = 30;
    placement.normalRight = 400;
    placement.normalBottom = 330;
    m_store->WriteProfileBinary(kSettingsSection, "WP", placement.ToBytes());

    const QByteArray bytes = m_store->GetProfileBinary(kSettingsSection, "WP");
    ASSERT_EQ(bytes.size(), 44);
    // The first field holds the record's own length, 44. showState kMaximised sits as 3 at offset
    // 8, and normalLeft sits at offset 28 as -20 in two's complement.
    EXPECT_EQ(bytes.left(4), QByteArray("\x2c\0\0\0", 4));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("\x03\0\0\0", 4));
    EXPECT_EQ(bytes.mid(28, 4), QByteArray("\xec\xff\xff\xff", 4));  // -20

    const auto read = WindowPlacement::FromBytes(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->normalLeft, -20);
    EXPECT_EQ(read->normalBottom, 330);
    EXPECT_EQ(read->showState, WindowPlacement::kMaximised);
}

TEST_F(Settings, PlacementOfAnotherLengthIsIgnored) {
    // One byte short, one byte over, or none: any length other than 44 gives no placement.
    EXPECT_FALSE(WindowPlacement::FromBytes(QByteArray(43, '\0')));
    EXPECT_FALSE(WindowPlacement::FromBytes(QByteArray(45, '\0')));
    EXPECT_FALSE(WindowPlacement::FromBytes({}));
    // Nothing was stored in this fresh folder, so the read is empty.
    EXPECT_TRUE(m_store->GetProfileBinary(kSettingsSection, "WP").isEmpty());
}

TEST_F(Settings, StoredMinimisedWindowComesBackNormalAtItsRectangle) {
    int argc = 0;
    // Widgets need a QApplication, and argc 0 with no argv is enough here.
    QApplication app(argc, nullptr);
    WindowPlacement stored;
    stored.showState = WindowPlacement::kMinimised;
    stored.normalLeft = 100;
    stored.normalTop = 120;
    stored.normalRight = 500;
    stored.normalBottom = 420;

    QWidget window;
    ApplyWindowPlacement(window, stored, {QRect(0, 0, 1280, 800)});

    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(window.isMaximized());
    EXPECT_TRUE(window.isVisible());
    // The window is restored as a normal window: edges 100,120 to 500,420 give 400 x 300, and
    // capturing it gives back the exclusive right edge, 500.
    EXPECT_EQ(window.geometry(), QRect(100, 120, 400, 300));
    const WindowPlacement captured = CaptureWindowPlacement(window);
    EXPECT_EQ(captured.showState, WindowPlacement::kNormal);
    EXPECT_EQ(captured.normalRight, 500);
}

}  // namespace
}  // namespace tarnwick
