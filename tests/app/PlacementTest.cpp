// Where the main window comes back on today's screens. Runs on Qt's offscreen platform with two
// screens side by side (two-screens.json): "wide", 1280 x 800 at 0,0, and "low", 1024 x 400 at
// 1280,0, lower than the window.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ProfileStore.h"
#include "app/ScreenFit.h"
#include "app/VelmoraZipRarDlg.h"
#include "app/WindowPlacement.h"
#include "support/GuiTestApp.h"

// Lets gtest print a QRect in failure messages and in PrintToString as "x,y wxh"; kLow, for one,
// prints as "1280,0 1024x400".
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace tarnwick {
namespace {

const QRect kWide(0, 0, 1280, 800);
const QRect kLow(1280, 0, 1024, 400);

TEST(ScreenFit, AWindowBelongsWhereMostOfItIsOrElseOnTheNearestScreen) {
    const QList<QRect> areas = {kWide, kLow};
    // In the second case, the span 1200..1599 overlaps 80 columns of wide and 320 of low, so low
    // wins. The last case overlaps neither screen and lies 200 rows below low, which is nearer
    // than wide.
    const std::vector<std::pair<QRect, QRect>> cases = {
        {QRect(100, 100, 400, 500), kWide},    // inside one
        {QRect(1200, 0, 400, 300), kLow},      // mostly on the second
        {QRect(5000, 100, 400, 500), kLow},    // far to the right
        {QRect(-3000, 900, 400, 500), kWide},  // below and to the left
        {QRect(1600, 600, 400, 500), kLow},    // below the second
    };
    for (const auto& [window, expected] : cases) {
        EXPECT_EQ(AreaForWindow(window, areas), expected) << ::testing::PrintToString(window);
    }
}

TEST(ScreenFit, AWindowIsMovedInsideAndCutToItsArea) {
    EXPECT_EQ(KeptInside(QRect(100, 100, 400, 300), kWide), QRect(100, 100, 400, 300));
    // The window is moved, not cut: kLow ends at x 2304, so a 400-wide window starting at 5000
    // slides back to 2304 - 400 = 1904.
    EXPECT_EQ(KeptInside(QRect(5000, 100, 400, 300), kLow), QRect(1904, 100, 400, 300));
    // The 900 rows are cut to low's 400, and the top at -50 is raised to 0.
    EXPECT_EQ(KeptInside(QRect(1300, -50, 400, 900), kLow), QRect(1300, 0, 400, 400));
    EXPECT_EQ(KeptInside(QRect(-10, -10, 2000, 2000), kWide), kWide);
}

class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        // This must be in the environment before any GUI application exists, since Qt chooses the
        // platform plugin when one is constructed.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TARNWICK_SCREENS_CONFIG);
        testing::GuiTestApp();
        const QList<QRect> areas = AvailableAreas();
        ASSERT_EQ(areas.size(), 2);
        ASSERT_TRUE(areas.contains(kWide) && areas.contains(kLow));
        ASSERT_TRUE(m_config.isValid());
        // Sends user-scope native settings into the temporary folder, so the stored placement
        // stays out of the real configuration and each test starts without one.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    }

    // Opens the main window with `stored` as its placement and returns its geometry there.
    QRect OpenAt(const QRect& stored, bool* scrolls = nullptr) {
        WindowPlacement placement;
        // The normal edges are exclusive, left plus width: the 10 x 10 rectangle at 100,120 is
        // stored as 100,120 to 110,130.
        placement.normalLeft = stored.left();
        placement.normalTop = stored.top();
        placement.normalRight = stored.left() + stored.width();
        placement.normalBottom = stored.top() + stored.height();
        ProfileStore(QCoreApplication::applicationName())
            .WriteProfileBinary(kSettingsSection, "WP", placement.ToBytes());
        CVelmoraZipRarDlg window(m_services);
        QRect shown;
        // A zero timer fires once DoModal's event loop runs, after the window is placed. Calling
        // reject ends that loop; without it, DoModal would not return.
        QTimer::singleShot(0, &window, [&] {
            shown = window.geometry();
            if (scrolls) {
                *scrolls = window.findChild<QScrollArea*>()->verticalScrollBar()->isVisible();
            }
            window.reject();
        });
        window.DoModal();
        return shown;
    }

    QTemporaryDir m_config;
    ShellServices m_services;
};

TEST_F(Placement, AStoredPlaceOnAScreenIsKept) {
    bool scrolls = true;
    // Only the top-left corner is compared: the stored 10 x 10 size is not expected back, but the
    // window must still lie inside wide with no scroll bar.
    const QRect shown = OpenAt(QRect(100, 120, 10, 10), &scrolls);
    EXPECT_EQ(shown.topLeft(), QPoint(100, 120));
    EXPECT_TRUE(kWide.contains(shown)) << ::testing::PrintToString(shown);
    EXPECT_FALSE(scrolls);
}

TEST_F(Placement, AStoredPlaceOffEveryScreenComesBackOnTheNearest) {
    const QRect shown = OpenAt(QRect(-4000, 3000, 400, 500));
    EXPECT_TRUE(kWide.contains(shown)) << ::testing::PrintToString(shown);
    // The nearest screen to a place far below and to the left is wide, and the window ends up in
    // its bottom-left corner: left 0, bottom 799.
    EXPECT_EQ(shown.left(), 0);
    EXPECT_EQ(shown.bottom(), kWide.bottom());
}

TEST_F(Placement, AWindowTallerThanItsScreenFitsAndScrolls) {
    bool scrolls = false;
    const QRect shown = OpenAt(QRect(1300, 50, 2000, 2000), &scrolls);
    EXPECT_TRUE(kLow.contains(shown)) << ::testing::PrintToString(shown);
    // The window is cut to fit low's 400 rows but kept over 200 tall, and the scroll area's
    // vertical bar shows the rest.
    EXPECT_GT(shown.height(), kLow.height() / 2);
    EXPECT_TRUE(scrolls);
}

}  // namespace
}  // namespace tarnwick
