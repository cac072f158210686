/*
 * Drives MainSceneWindow through its stages (welcome, loading, shell) with a ManualScheduler whose
 * time moves only when a test advances or settles it. SceneFixture builds an AppDelegate whose
 * coordinator step only counts calls, and MainSceneParts callbacks that count installation pings,
 * usage syncs and shell appearances. Tests replace parts and set flags before makeScene, which
 * hands them to the scene. The shell comes only once the coordinator exists and either two seconds
 * have passed or, without the tutorial seen, the loading view reports completion. A last test
 * checks the layout, shortcuts and one action of the main menu bar.
 */
#include "TestSupport.h"

#include "app/AppDelegate.h"
#include "app/MainSceneWindow.h"
#include "app/MainWindowPlacement.h"
#include "app/QuillvoiceApp.h"
#include "app/WindowOpener.h"
#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"
#include "ui/Appearance.h"
#include "ui/kit/KitAppearance.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

using Stage = MainSceneWindow::Stage;

namespace {

struct SceneFixture {
    // tutorialSeen goes into the defaults before the delegate or scene can read them; quiet is
    // passed to the scene and, as a test below shows, stops the usage sync but not the
    // installation ping.
    explicit SceneFixture(bool tutorialSeen = true, bool quiet = false)
    {
        defaults.setBool(QLatin1String(UserDefaultsKeys::hasSeenOnboardingTutorial), tutorialSeen);
        AppDelegate::LaunchSteps steps;
        // The only launch step this fixture sets; the count shows whether
        // applicationDidFinishLaunching has created the coordinator.
        steps.createCoordinator = [this] { ++coordinators; };
        delegate = std::make_unique<AppDelegate>(defaults, notifications, scheduler, steps, AppDelegate::Environment{});
        // Reads onboarded at call time, so a test can clear onboarded after construction and
        // before makeScene to start at the welcome stage.
        parts.hasCompletedOnboarding = [this] { return onboarded; };
        parts.completeOnboarding = [this] { onboarded = true; };
        parts.reportInstallation = [this] { ++pings; };
        parts.startUsageSync = [this] { ++syncs; };
        parts.shellDidAppear = [this] { ++shells; };
        this->quiet = quiet;
    }

    void makeScene()
    {
        scene = std::make_unique<MainSceneWindow>(*delegate, defaults, scheduler, parts, quiet);
        delegate->setMainWindow(scene.get());
        scene->show();
    }

    // Member order matters: defaults is built from a path inside folder, so folder must come
    // first, and scene, declared after delegate and parts, is destroyed before them.
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    NotificationCenter notifications;
    ManualScheduler scheduler;
    std::unique_ptr<AppDelegate> delegate;
    MainSceneParts parts;
    std::unique_ptr<MainSceneWindow> scene;
    // True by default, so a fixture's scene skips the welcome stage and starts in loading.
    bool onboarded = true;
    bool quiet = false;
    int coordinators = 0;
    int pings = 0;
    int syncs = 0;
    int shells = 0;
};

} // namespace

TEST(MainScene, AReturningUserSeesTheLoadingViewForTwoSecondsAndUntilTheCoordinatorExists)
{
    SceneFixture f;
    f.makeScene();
    EXPECT_EQ(f.scene->stage(), Stage::loading);
    EXPECT_EQ(f.pings, 1);
    EXPECT_EQ(f.syncs, 1);
    EXPECT_TRUE(WindowOpener::open());

    // No coordinator yet: no time-out.
    f.scheduler.advance(5000);
    EXPECT_EQ(f.scene->stage(), Stage::loading);

    // The coordinator arrives only after five seconds, when the minimum loading time is long past,
    // so a short advance then reaches the shell.
    f.delegate->applicationDidFinishLaunching();
    f.scheduler.settle();
    EXPECT_EQ(f.coordinators, 1);
    f.scheduler.advance(100);
    EXPECT_EQ(f.scene->stage(), Stage::shell);
    EXPECT_EQ(f.shells, 1);
    // The shell's form of the window.
    EXPECT_EQ(f.scene->minimumSize(), MainWindowPlacement::mainMinimumSize);
    EXPECT_EQ(f.scene->maximumSize(), MainWindowPlacement::mainMaximumSize);
}

TEST(MainScene, TheLoadingViewStaysAtLeastTwoSecondsWhenTheCoordinatorIsQuick)
{
    SceneFixture f;
    f.makeScene();
    f.delegate->applicationDidFinishLaunching();
    // At 1900 ms after launch, still under the two-second minimum, the scene stays in loading; 100
    // ms more brings it to 2000 and the shell.
    f.scheduler.advance(1900);
    EXPECT_EQ(f.scene->stage(), Stage::loading);
    f.scheduler.advance(100);
    EXPECT_EQ(f.scene->stage(), Stage::shell);
}

TEST(MainScene, WithoutTheTutorialSeenOnlyTheLoadingViewsOwnCompletionRevealsTheShell)
{
    SceneFixture f(false);
    std::function<void()> complete;
    // A loading view that hands out its completion callback, so the test decides when the loading
    // view is done.
    f.parts.loading = [&](std::function<void()> onComplete) {
        complete = std::move(onComplete);
        return new QLabel(QStringLiteral("tutorial"));
    };
    f.makeScene();
    // Completed before the coordinator exists: the loading view stays until it does.
    complete();
    // Twenty seconds change nothing while no coordinator exists.
    f.scheduler.advance(20000);
    EXPECT_EQ(f.scene->stage(), Stage::loading);
    f.delegate->applicationDidFinishLaunching();
    f.scheduler.settle();
    EXPECT_EQ(f.scene->stage(), Stage::shell);

    // The reverse order: coordinator first, completion late. g reuses f's loading part, whose
    // lambda captures complete by reference, so building g's view overwrites complete with g's
    // callback.
    SceneFixture g(false);
    g.parts.loading = f.parts.loading;
    g.makeScene();
    g.delegate->applicationDidFinishLaunching();
    g.scheduler.advance(30000);
    EXPECT_EQ(g.scene->stage(), Stage::loading);
    // After thirty seconds nothing is pending on the scheduler, so no timer will ever reveal the
    // shell; only the completion call can.
    EXPECT_EQ(g.scheduler.pendingCount(), 0u);
    complete();
    EXPECT_EQ(g.scene->stage(), Stage::shell);
}

TEST(MainScene, TheWelcomeScreenComesFirstUntilOnboardingIsComplete)
{
    SceneFixture f;
    f.onboarded = false;
    std::function<void()> finish;
    f.parts.welcome = [&](std::function<void()> onComplete) {
        finish = std::move(onComplete);
        return new QLabel(QStringLiteral("welcome"));
    };
    f.makeScene();
    EXPECT_EQ(f.scene->stage(), Stage::welcome);
    // Finishing the welcome view runs completeOnboarding, which sets onboarded, and moves the
    // scene on to loading.
    finish();
    EXPECT_TRUE(f.onboarded);
    EXPECT_EQ(f.scene->stage(), Stage::loading);

    // Menus and alerts before the shell take the appearance the user chose, not the desktop's.
    SceneFixture chosen;
    chosen.onboarded = false;
    chosen.parts.welcome = [](std::function<void()>) { return new QLabel(QStringLiteral("welcome")); };
    // Picks the appearance the desktop palette does not have and stores it as the selected theme
    // (true meaning dark), so a matching menu palette can only come from the scene.
    const Appearance desktop = appearanceOf(QApplication::palette());
    const Appearance other = desktop == Appearance::dark ? Appearance::light : Appearance::dark;
    chosen.defaults.setBool(QLatin1String(UserDefaultsKeys::selectedTheme), other == Appearance::dark);
    chosen.makeScene();
    QMenu menu;
    menu.ensurePolished(); // widgets take class-wide palettes when they are polished
    EXPECT_EQ(chosen.scene->stage(), Stage::welcome);
    EXPECT_EQ(appearanceOf(menu.palette()), other);
    KitAppearance::releasePopups();

    // In demo mode or a test host the root starts no usage sync; the installation ping is
    // still asked for.
    SceneFixture quiet(true, true);
    quiet.makeScene();
    EXPECT_EQ(quiet.pings, 1);
    EXPECT_EQ(quiet.syncs, 0);
}

TEST(MainScene, AStartupProblemStaysAboveEveryStage)
{
    // The text holds a path and angle brackets; the checks look for its HTML-escaped form in the
    // label.
    const QString problem = QStringLiteral("The database /home/u/.quillvoice/app.sqlite cannot be written (unable to open database file). "
                                           "What to do: make sure the folder <home> is yours.");
    SceneFixture f;
    f.onboarded = false;
    std::function<void()> finish;
    f.parts.welcome = [&](std::function<void()> onComplete) {
        finish = std::move(onComplete);
        return new QLabel(QStringLiteral("welcome"));
    };
    f.parts.startupNotice = problem;
    f.makeScene();
    // Empty unless the notice exists, is visible and its label named mainScene.startupNotice.text
    // is found, so a hidden notice fails the check.
    const auto noticeText = [&] {
        auto* label = f.scene->findChild<QLabel*>(QStringLiteral("mainScene.startupNotice.text"));
        return f.scene->startupNotice() && f.scene->startupNotice()->isVisible() && label ? label->text() : QString();
    };
    EXPECT_EQ(f.scene->stage(), Stage::welcome);
    EXPECT_TRUE(noticeText().contains(problem.toHtmlEscaped())) << noticeText().toStdString();
    finish();
    f.delegate->applicationDidFinishLaunching();
    // Welcome finished, coordinator made and two seconds passed: the shell must be up with the
    // notice still shown.
    f.scheduler.advance(2000);
    ASSERT_EQ(f.scene->stage(), Stage::shell);
    EXPECT_TRUE(noticeText().contains(problem.toHtmlEscaped())) << noticeText().toStdString();

    // Without a problem there is no notice.
    SceneFixture sound;
    sound.makeScene();
    EXPECT_EQ(sound.scene->startupNotice(), nullptr);
}

TEST(MainMenu, HoldsTheApplicationFileAndViewMenus)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    NotificationCenter notifications;
    ManualScheduler scheduler;
    int checks = 0;
    AppDelegate::LaunchSteps steps;
    steps.checkForUpdates = [&] { ++checks; };
    AppDelegate delegate(defaults, notifications, scheduler, steps, AppDelegate::Environment{});
    QWidget window;
    // Built for window; the bar's three top entries are the application menu, File and View, with
    // View left empty.
    QMenuBar* bar = QuillvoiceApp::buildMainMenu(delegate, &window);
    const QList<QAction*> top = bar->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top.at(1)->text(), QStringLiteral("File"));
    EXPECT_EQ(top.at(2)->text(), QStringLiteral("View"));
    EXPECT_TRUE(top.at(2)->menu()->actions().isEmpty());

    QStringList items;
    for (QAction* action : top.at(0)->menu()->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text() + QLatin1Char('|') + action->shortcut().toString());
    const QString name = QCoreApplication::applicationName();
    EXPECT_EQ(items, (QStringList{QStringLiteral("About %1|").arg(name), QStringLiteral("-"), QStringLiteral("Check for Updates...|"), QStringLiteral("-"),
                                  QStringLiteral("Preferences...|Ctrl+,"), QStringLiteral("-"), QStringLiteral("Hide %1|Ctrl+H").arg(name),
                                  QStringLiteral("-"), QStringLiteral("Quit %1|Ctrl+Q").arg(name)}));
    EXPECT_EQ(top.at(1)->menu()->actions().first()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));

    // The third item of the application menu, after About and a separator, is Check for Updates;
    // triggering it must run the checkForUpdates step once.
    top.at(0)->menu()->actions().at(2)->trigger();
    EXPECT_EQ(checks, 1);
}
