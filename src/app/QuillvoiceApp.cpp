/*
 * Sets up the application. The constructor packs the launch steps as callbacks for AppDelegate,
 * builds the main scene window with its menu bar, and shows it. It then schedules
 * applicationDidFinishLaunching for the first turn of the event loop. setupStatusBar fills
 * m_statusBar, whose main-view factory reaches back into m_delegate. The destructor tears down in
 * a fixed order: the tray, then the delegate's terminate hook, then the scene once the delegate no
 * longer points at it.
 */
#include "app/QuillvoiceApp.h"

#include "app/AppDelegate.h"
#include "app/AppCoordinator.h"
#include "app/AppServices.h"
#include "capture/KeyboardShortcutService.h"
#include "appcore/UpdateManager.h"
#include "onboarding/OnboardingManager.h"
#include "platform/AppEnvironment.h"
#include "platform/Scheduler.h"
#include "platform/linux/X11WindowHints.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "platform/HotKeyCenter.h"
#include "platform/SettingsLauncher.h"
#include "settings/views/MainView.h"
#include "tray/views/StatusBarController.h"
#include "storage/LocalStorageManager.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QWidget>

QuillvoiceApp::QuillvoiceApp(AppServices& services, MainSceneParts parts, QObject* parent)
    : QObject(parent)
{
    AppDelegate::LaunchSteps steps;
    // Every step captures services by reference, so AppServices must outlive this object and its
    // delegate.
    steps.createCoordinator = [&services] { services.createCoordinator(); };
    steps.reregisterShortcutHandlers = [&services] {
        // The old recording shortcuts are dropped before the coordinator registers its hotkey
        // handlers anew.
        services.keyboardShortcuts().unregisterRecordingShortcuts();
        services.coordinator().registerHotkeyHandlers();
    };
    steps.checkForUpdates = [&services] { services.updateManager().checkForUpdates(); };
    // The skip-taskbar hint is set on the native window handle of whichever widget the delegate
    // passes.
    steps.setTaskbarHidden = [](QWidget* window, bool hidden) { X11WindowHints::setSkipTaskbar(window->windowHandle(), hidden); };
    // The tray icon with its menu, the quick-controls popover and the detached panel.
    steps.setupStatusBar = [this, &services] {
        // The factory builds a new MainView on each call, and that view's open action shows the
        // main window through m_delegate.
        m_statusBar = std::make_unique<StatusBarController>(
            services.notificationCenter(), services.userDefaults(), services.scheduler(), [this, &services] {
                return new MainView(MainView::Services{services.hotKeys(), services.modeSelection(), services.modesViewModel(),
                                                       services.settingsLauncher(), [this] { m_delegate->showMainWindow(); }});
            });
    };
    AppDelegate::Environment environment;
    environment.testHost = AppEnvironment::isRunningUnitTests();
    environment.demoMode = AppEnvironment::isDemoMode();
    environment.fullAppInTests = AppEnvironment::isFullAppInTests();
    // The delegate is given the recordings folder from the storage configuration read at this
    // moment.
    environment.recordingsFolder = services.localStorage().storageConfiguration().recordingsDirectory;
    m_delegate = std::make_unique<AppDelegate>(services.userDefaults(), services.notificationCenter(), services.scheduler(), std::move(steps),
                                               std::move(environment));

    // The scene is quiet in demo mode and under unit tests.
    const bool quiet = AppEnvironment::isDemoMode() || AppEnvironment::isRunningUnitTests();
    m_scene = std::make_unique<MainSceneWindow>(*m_delegate, services.userDefaults(), services.scheduler(), std::move(parts), quiet);
    m_scene->setMenuBar(buildMainMenu(*m_delegate, m_scene.get()));
    // The scene refreshes its stage whenever onboarding completion changes; the connection ends
    // when the scene is deleted.
    connect(&services.onboarding(), &OnboardingManager::hasCompletedOnboardingChanged, m_scene.get(), &MainSceneWindow::refreshStage);
    // The destructor clears this pointer again before it deletes the scene.
    m_delegate->setMainWindow(m_scene.get());
    m_scene->show();

    // Launch finishes once the event loop runs.
    services.scheduler().callAfter(0, this, [this] { m_delegate->applicationDidFinishLaunching(); });
}

QuillvoiceApp::~QuillvoiceApp()
{
    // The tray goes first, while the delegate still exists, because its main-view factory calls
    // m_delegate.
    m_statusBar.reset();
    m_delegate->applicationWillTerminate();
    // Clearing the window before resetting the scene leaves the delegate with no pointer to a
    // deleted window.
    m_delegate->setMainWindow(nullptr);
    m_scene.reset();
}

QMenuBar* QuillvoiceApp::buildMainMenu(AppDelegate& delegate, QWidget* window)
{
    const QString name = QApplication::applicationName();
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("mainMenu"));

    QMenu* application = bar->addMenu(name);
    application->setObjectName(QStringLiteral("mainMenu.application"));
    QAction* about = application->addAction(QStringLiteral("About ") + name);
    QObject::connect(about, &QAction::triggered, window, [window, name] {
        // Name and version are HTML-escaped because the about text is rich text, with <b> and
        // <br>.
        QMessageBox::about(window, QStringLiteral("About ") + name,
                           QStringLiteral("<b>%1</b><br>Version %2<br><br>Dictation at the cursor, transcribed on this computer.")
                               .arg(name.toHtmlEscaped(), QApplication::applicationVersion().toHtmlEscaped()));
    });
    application->addSeparator();
    QAction* updates = application->addAction(QStringLiteral("Check for Updates..."));
    // The delegate is the context object, so this connection ends if the delegate is destroyed.
    QObject::connect(updates, &QAction::triggered, &delegate, [&delegate] { delegate.checkForUpdates(); });
    application->addSeparator();
    QAction* preferences = application->addAction(QStringLiteral("Preferences..."));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(preferences, &QAction::triggered, &delegate, [&delegate] { delegate.showPreferences(); });
    application->addSeparator();
    QAction* hide = application->addAction(QStringLiteral("Hide ") + name);
    hide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    QObject::connect(hide, &QAction::triggered, window, [window] { window->hide(); });
    application->addSeparator();
    QAction* quit = application->addAction(QStringLiteral("Quit ") + name);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Queued, so the quit runs only after the action's trigger handling has returned.
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("mainMenu.file"));
    QAction* close = file->addAction(QStringLiteral("Close"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Closes whichever window is active, such as a dialog, and falls back to the main window when
    // none is.
    QObject::connect(close, &QAction::triggered, window, [window] {
        if (QWidget* active = QApplication::activeWindow())
            active->close();
        else
            window->close();
    });

    QMenu* view = bar->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("mainMenu.view"));
    return bar;
}

#include "moc_QuillvoiceApp.cpp"
