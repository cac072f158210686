/*
 * Tests the application delegate's main-window placement and its launch gating in a real Qt
 * session. The fixture builds an AppDelegate over a defaults file in a temporary folder, a
 * notification centre and a manual scheduler, and gives it a plain QWidget named as the main
 * window. Each test calls the delegate's launch hooks, then settles or advances the manual
 * scheduler so deferred steps run, and then checks the window's geometry, the stored frame text or
 * the notifications posted. Expected positions come from the MainWindowPlacement helpers rather
 * than fixed numbers, so they follow whatever screens the session has.
 */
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

// Formats a rectangle as "x,y wxh" for failure messages; a 400 by 300 frame at 10,20 gives "10,20
// 400x300".
std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

// The delegate's window handling on the session's X server and window manager.
namespace {

struct DelegateFixture {
    DelegateFixture()
    {
        AppDelegate::Environment environment;
        environment.recordingsFolder = folder.filePath(QStringLiteral("recordings"));
        delegate = std::make_unique<AppDelegate>(defaults, notifications, scheduler, AppDelegate::LaunchSteps{}, environment);
        window.setObjectName(QLatin1String(mainWindowIdentifier));
        delegate->setMainWindow(&window);
    }

    // Members are built in declaration order, so the folder exists before the defaults take their
    // path from it. The delegate is declared last, so it is destroyed first, before the window and
    // services it was given.
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    NotificationCenter notifications;
    ManualScheduler scheduler;
    QWidget window;
    std::unique_ptr<AppDelegate> delegate;
};

// Qt's available geometry leaves out the areas the window manager reserves, so frames placed
// inside it are fully usable.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(AppDelegatePlacement, SavesTheFrameAndRestoresItAtTheNextStart)
{
    QPoint origin;
    {
        DelegateFixture f;
        f.delegate->applicationDidFinishLaunching();
        f.scheduler.settle();
        ASSERT_TRUE(f.window.isVisible());
        EXPECT_EQ(f.window.size(), compactSize);
        // A small offset from the usable area's top-left keeps the whole compact frame on screen.
        origin = screenArea().topLeft() + QPoint(7, 11);
        f.window.move(origin);
        // The window manager has the last word on where the frame goes; each move is recorded.
        const auto saved = [&] { return f.defaults.stringValue(QLatin1String(UserDefaultsKeys::mainWindowFrame)).value_or(QString()); };
        EXPECT_TRUE(testsupport::waitUntil([&] { return frameFromText(saved()).topLeft() == f.window.frameGeometry().topLeft(); }));
        EXPECT_EQ(f.defaults.stringValue(QLatin1String(UserDefaultsKeys::mainWindowPosition)), pointText(f.window.frameGeometry().topLeft()));
        // The origin is read back from the actual frame because the window manager may have placed
        // the window elsewhere than asked.
        origin = f.window.frameGeometry().topLeft();

        // The shell's form: resizable within its bounds and recorded at once.
        f.delegate->applyMainWindowMode(true);
        EXPECT_EQ(f.window.minimumSize(), mainMinimumSize);
        EXPECT_EQ(f.window.maximumSize(), mainMaximumSize);
        // The stored size is mainSize clamped at the current origin, so on a screen smaller than
        // mainSize the clamped size is what is expected.
        EXPECT_EQ(frameFromText(*f.defaults.stringValue(QLatin1String(UserDefaultsKeys::mainWindowFrame))).size(),
                  constrainFrameToScreen(QRect(origin, mainSize), screenAreas()).size());
        f.delegate->applicationWillTerminate();
        // Flushes the defaults file before the fixture and its folder go away.
        f.defaults.sync();
    }
    // The second start has a new temporary folder, so the frame the first start saved is written
    // into its defaults by hand.
    DelegateFixture f;
    f.defaults.setString(QLatin1String(UserDefaultsKeys::mainWindowFrame), frameText(QRect(origin, mainSize)));
    f.delegate->applicationDidFinishLaunching();
    f.scheduler.settle();
    // The stored frame has mainSize, yet the window starts compact; only its position is taken
    // over, clamped so the compact frame fits.
    EXPECT_EQ(f.window.size(), compactSize);
    const QPoint expected = constrainFrameToScreen(QRect(origin, compactSize), screenAreas()).topLeft();
    // The move goes through the window manager and lands asynchronously, so the position is polled
    // rather than read once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return f.window.frameGeometry().topLeft() == expected; }))
        << describe(f.window.frameGeometry()) << " expected at " << describe(QRect(expected, compactSize));
}

TEST(AppDelegatePlacement, PullsAWindowThatLeftTheScreensBackOntoOne)
{
    DelegateFixture f;
    f.delegate->applicationDidFinishLaunching();
    f.scheduler.settle();
    const QRect area = screenArea();
    // Puts the window 500 pixels past the right edge of the usable area, at its top.
    f.window.move(area.right() + 500, area.top());
    testsupport::processEvents();
    f.delegate->ensureWindowOnScreen(false);
    // Built from pos() and size(), so the frame checked excludes the window manager's decorations.
    const QRect frame(f.window.pos(), f.window.size());
    EXPECT_TRUE(isFrameVisible(frame, screenAreas())) << describe(frame);

    // A window that is visible enough stays where it is.
    const QPoint kept = f.window.pos();
    f.delegate->ensureWindowOnScreen(false);
    EXPECT_EQ(f.window.pos(), kept);
}

// Each row is (fullAppInTests, demoMode, launches): in a test host the delegate launches only when
// either flag is set. A launch is seen as exactly one call of the createCoordinator step.
TEST(AppDelegate, StopsAtOnceInsideATestHostUnlessAskedForTheFullApplication)
{
    for (const auto& [fullApp, demo, launches] : std::initializer_list<std::tuple<bool, bool, bool>>{
             {false, false, false}, {true, false, true}, {false, true, true}}) {
        testsupport::TempFolder folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
        NotificationCenter notifications;
        ManualScheduler scheduler;
        int coordinators = 0;
        AppDelegate::LaunchSteps steps;
        steps.createCoordinator = [&] { ++coordinators; };
        AppDelegate::Environment environment;
        environment.testHost = true;
        environment.fullAppInTests = fullApp;
        environment.demoMode = demo;
        AppDelegate delegate(defaults, notifications, scheduler, steps, environment);
        delegate.applicationDidFinishLaunching();
        scheduler.settle();
        EXPECT_EQ(delegate.hasLaunched(), launches);
        EXPECT_EQ(coordinators, launches ? 1 : 0);
    }
}

// showPreferences shows the window at once and posts ShowSettings for "providers" after 200 ms of
// scheduler time. Advancing 199 ms and then 1 ms checks both sides of that boundary.
TEST(AppDelegate, PreferencesShowTheWindowThenAskForTheSettings)
{
    DelegateFixture f;
    QStringList shown;
    f.notifications.addObserver(QStringLiteral("ShowSettings"), nullptr, [&](const Notification& n) { shown.append(n.object.toString()); });
    f.delegate->showPreferences();
    f.scheduler.advance(199);
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_TRUE(shown.isEmpty());
    f.scheduler.advance(1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("providers")});
}
