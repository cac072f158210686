#include "TestSupport.h"

#include "app/AppDelegate.h"
#include "app/MainWindowPlacement.h"
#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace MainWindowPlacement;

namespace {

std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

TEST(MainWindowPlacement, KeepsFramesOnAVisibleScreen)
{
    const QRect left(0, 0, 1440, 900);
    const QRect right(1440, 0, 1920, 1080);
    const QList<QRect> screens{left, right};

    EXPECT_TRUE(isFrameVisible(QRect(100, 100, 1020, 640), screens));
    // Three quarters on one screen is enough; less is not, even when the rest is on another.
    EXPECT_TRUE(isFrameVisible(QRect(-255, 100, 1020, 640), screens));
    EXPECT_FALSE(isFrameVisible(QRect(-256, 100, 1020, 640), screens));
    EXPECT_FALSE(isFrameVisible(QRect(1000, 100, 1020, 640), screens));
    EXPECT_FALSE(isFrameVisible(QRect(100, 100, 0, 640), screens));
    EXPECT_FALSE(isFrameVisible(QRect(5000, 5000, 1020, 640), screens));

    struct Case {
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        // Sticking out at the right and bottom of the left screen: moved back inside it.
        {QRect(600, 400, 1020, 640), QRect(420, 260, 1020, 640)},
        // Mostly on the right screen: moved inside that one.
        {QRect(1300, -50, 1020, 640), QRect(1440, 0, 1020, 640)},
        // On no screen: onto the main one.
        {QRect(9000, 9000, 1020, 640), QRect(420, 260, 1020, 640)},
        // Wider than the screen it is on: 40 narrower than that screen.
        {QRect(0, 0, 1600, 1200), QRect(0, 0, 1400, 860)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(constrainFrameToScreen(c.frame, screens), c.expected) << describe(c.frame);

    // A screen whose available area is 1000 wide gives the main form 960.
    const QList<QRect> small{QRect(0, 0, 1000, 800)};
    EXPECT_EQ(constrainFrameToScreen(QRect(QPoint(50, 20), mainSize), small), QRect(40, 20, 960, 699));
}

TEST(MainWindowPlacement, RestoresOnlyTheSavedOriginAndCentresWhatIsNotVisible)
{
    const QList<QRect> screens{QRect(0, 0, 1440, 900)};
    // The saved size is not used.
    EXPECT_EQ(restoredFrame(QStringLiteral("{{200, 100}, {1088, 699}}"), compactSize, screens), QRect(200, 100, 1020, 640));
    // Mostly visible but over the edge: moved inside.
    EXPECT_EQ(restoredFrame(QStringLiteral("{{600, 100}, {1020, 640}}"), compactSize, screens), QRect(420, 100, 1020, 640));
    // Not visible enough, absent or empty: centred.
    const QRect centred(210, 130, 1020, 640);
    EXPECT_EQ(restoredFrame(QStringLiteral("{{1300, 100}, {1020, 640}}"), compactSize, screens), centred);
    EXPECT_EQ(restoredFrame(QString(), compactSize, screens), centred);
    // A text that does not parse is the zero rectangle: the candidate sits at the origin.
    EXPECT_EQ(restoredFrame(QStringLiteral("garbage"), compactSize, screens), QRect(0, 0, 1020, 640));

    EXPECT_EQ(frameFromText(frameText(QRect(-30, 45, 1088, 699))), QRect(-30, 45, 1088, 699));
    EXPECT_EQ(frameText(QRect(1, 2, 3, 4)), QStringLiteral("{{1, 2}, {3, 4}}"));
    EXPECT_EQ(pointText(QPoint(-5, 7)), QStringLiteral("{-5, 7}"));
    EXPECT_EQ(frameFromText(QStringLiteral("{{1e300, 2}, {3, 4}}")), QRect());
}

TEST(MainWindowPlacement, RecognisesTheMainWindowByNameOrWidth)
{
    QWidget window;
    for (const auto& [width, expected] : std::initializer_list<std::pair<int, bool>>{{1039, true}, {1040, false}, {1001, true}, {1000, false},
                                                                                     {1107, true}, {1108, false}, {1069, true}}) {
        window.resize(width, 600);
        EXPECT_EQ(isMainWindow(&window), expected) << width;
    }
    window.resize(500, 500);
    window.setObjectName(QLatin1String(mainWindowIdentifier));
    EXPECT_TRUE(isMainWindow(&window));
}

