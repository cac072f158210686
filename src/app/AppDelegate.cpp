/*
 * Runs the desktop start-up and shutdown around the main window. applicationDidFinishLaunching
 * defers the window set-up and then the coordinator and status-bar steps to the event loop through
 * the scheduler, starts a background clean-up of old recordings, applies the taskbar setting and
 * connects to activation and screen signals. applicationWillTerminate saves the frame and drops
 * those connections. The event filter that setMainWindow installs saves the frame on visible moves
 * and reapplies the taskbar setting after a close, but only while m_observing is set, from launch
 * to termination. Frames are stored as text in UserDefaults through MainWindowPlacement, and
 * activation or a screen change pulls a poorly visible window back.
 */
#include "app/AppDelegate.h"

#include "app/ApplicationLog.h"
#include "app/MainWindowPlacement.h"
#include "app/WindowOpener.h"
#include "appcore/RecordingRetention.h"
#include "storage/LocalStorageManager.h"
#include "platform/AppLog.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The settings page the main menu's "Preferences..." opens.
constexpr char providersSettingsTab[] = "providers";

} // namespace

AppDelegate::AppDelegate(UserDefaults& defaults, NotificationCenter& notifications, Scheduler& scheduler, LaunchSteps steps,
                         Environment environment, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_scheduler(scheduler)
    , m_steps(std::move(steps))
    , m_environment(std::move(environment))
{
    // The clock for the retention cutoff can be injected; without one it falls back to the real
    // local time, so now() is always callable.
    if (!m_environment.now)
        m_environment.now = [] { return QDateTime::currentDateTime(); };
}

AppDelegate::~AppDelegate()
{
    // Dropping these first keeps application signals from reaching a delegate being destroyed;
    // m_mainWindow is a QPointer, null once the window is deleted.
    for (const QMetaObject::Connection& connection : std::as_const(m_observers))
        disconnect(connection);
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
}

void AppDelegate::setMainWindow(QWidget* window)
{
    // The filter moves with the window: the old one stops feeding eventFilter, and passing null
    // only detaches.
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    m_mainWindow = window;
    if (window)
        window->installEventFilter(this);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // In a test host the whole start-up is skipped and m_launched stays false, unless demo mode or
    // fullAppInTests asks for the real application.
    if (m_environment.testHost && !m_environment.demoMode && !m_environment.fullAppInTests) {
        AppLog::write(lcApp(), "applicationDidFinishLaunching(_:)", QStringLiteral("Quillvoice: hosting unit tests - skipping app startup"));
        return;
    }
    m_launched = true;

    // The window is set up after launch has returned, once the event loop runs.
    m_scheduler.callAfter(0, this, [this] {
        // Checked when the call runs, since the window may be set or destroyed after scheduling.
        if (m_mainWindow)
            configureMainWindow(m_mainWindow);
    });
    // The coordinator, then the menu-bar presence over it; the main scene's loading stage waits
    // for the coordinator.
    m_scheduler.callAfter(0, this, [this] {
        if (m_steps.createCoordinator)
            m_steps.createCoordinator();
        // Set even when createCoordinator is unset, so anything waiting on the signal still
        // proceeds; the status bar comes after, over the created coordinator.
        m_coordinatorCreated = true;
        emit coordinatorCreated();
        if (m_steps.setupStatusBar)
            m_steps.setupStatusBar();
    });
    cleanupOldRecordingsIfNeeded();

    // This is the one instance (a later start handed over before it touched anything).
    applyDockVisibility();
    // From here eventFilter starts saving moves and reacting to closes.
    m_observing = true;
    // The cast fails under a plain QCoreApplication, and then no activation or screen observing
    // happens.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_observers.append(connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        }));
        // A new screen gets its geometry connection before the placement check.
        m_observers.append(connect(application, &QGuiApplication::screenAdded, this, [this](QScreen*) {
            observeScreens();
            screenParametersDidChange();
        }));
        m_observers.append(connect(application, &QGuiApplication::screenRemoved, this, [this](QScreen*) { screenParametersDidChange(); }));
        m_observers.append(connect(application, &QGuiApplication::primaryScreenChanged, this, [this](QScreen*) { screenParametersDidChange(); }));
        // Connects the screens that already exist at launch.
        observeScreens();
    }
}

void AppDelegate::observeScreens()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        // Qt::UniqueConnection stops repeated calls from screenAdded from connecting a screen
        // twice; these connections are not in m_observers.
        connect(screen, &QScreen::availableGeometryChanged, this, &AppDelegate::screenParametersDidChange, Qt::UniqueConnection);
    }
}

void AppDelegate::applicationWillTerminate()
{
    // Saved before observing stops, from the window's current position.
    if (m_mainWindow)
        recordWindowFrame(m_mainWindow);
    for (const QMetaObject::Connection& connection : std::as_const(m_observers))
        disconnect(connection);
    m_observers.clear();
    // Later moves during shutdown no longer overwrite the saved frame.
    m_observing = false;
}

void AppDelegate::applicationDidBecomeActive()
{
    // Before the coordinator exists there are no handlers to register again.
    if (m_coordinatorCreated && m_steps.reregisterShortcutHandlers)
        m_steps.reregisterShortcutHandlers();
    ensureWindowOnScreen(true);
}

void AppDelegate::screenParametersDidChange()
{
    // After the current event: the screens' areas are final by then.
    m_scheduler.callAfter(0, this, [this] { ensureWindowOnScreen(true); });
}

void AppDelegate::cleanupOldRecordingsIfNeeded()
{
    const std::optional<QDateTime> cutoff = RecordingRetention::cutoff(m_defaults, m_environment.now());
    // No cutoff, an empty folder path or a missing folder means there is nothing to clean.
    if (!cutoff || m_environment.recordingsFolder.isEmpty() || !QFileInfo::exists(m_environment.recordingsFolder))
        return;
    const QString folder = m_environment.recordingsFolder;
    const QDateTime before = *cutoff;
    // A background job: the folder may hold thousands of recordings. The pool is waited for at
    // shutdown.
    (void)QtConcurrent::run([folder, before] { LocalStorageManager::removeRecordingsBefore(folder, before); });
}

void AppDelegate::configureMainWindow(QWidget* window)
{
    window->setObjectName(QLatin1String(MainWindowPlacement::mainWindowIdentifier));
    window->setWindowTitle(QStringLiteral("Quillvoice"));
    // Locked to the compact size until applyMainWindowMode(true) widens the limits.
    window->setFixedSize(MainWindowPlacement::compactSize);
    restoreWindowFrame(window);
}

void AppDelegate::restoreWindowFrame(QWidget* window)
{
    const QString saved = m_defaults.stringValue(QLatin1String(UserDefaultsKeys::mainWindowFrame)).value_or(QString());
    const QRect frame = MainWindowPlacement::restoredFrame(saved, MainWindowPlacement::compactSize, MainWindowPlacement::screenAreas());
    // Placed before show(), so the window appears at its restored frame.
    setFrame(window, frame, false);
    window->show();
    window->raise();
}

void AppDelegate::setFrame(QWidget* window, const QRect& frame, bool animated)
{
    // Only the position animates; the size changes at once. The animation is a child of the window
    // and deletes itself when it stops.
    if (animated && window->isVisible()) {
        auto* animation = new QPropertyAnimation(window, "pos", window);
        animation->setDuration(200);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setEndValue(frame.topLeft());
        window->resize(frame.size());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    window->resize(frame.size());
    window->move(frame.topLeft());
}

void AppDelegate::recordWindowFrame(QWidget* window)
{
    // Top-left includes the decorations but the size is the client area; ensureWindowOnScreen and
    // applyMainWindowMode build frames the same way.
    const QRect frame(window->frameGeometry().topLeft(), window->size());
    m_defaults.setString(QLatin1String(UserDefaultsKeys::mainWindowFrame), MainWindowPlacement::frameText(frame));
    m_defaults.setString(QLatin1String(UserDefaultsKeys::mainWindowPosition), MainWindowPlacement::pointText(frame.topLeft()));
}

void AppDelegate::applyMainWindowMode(bool isReady)
{
    QWidget* window = m_mainWindow;
    if (!window || !MainWindowPlacement::isMainWindow(window))
        return;
    // The frame keeps the current top-left and is constrained to the screens, e.g. not ready gives
    // compactSize with minimum and maximum equal to it.
    const QSize size = isReady ? MainWindowPlacement::mainSize : MainWindowPlacement::compactSize;
    const QRect frame = MainWindowPlacement::constrainFrameToScreen(QRect(window->frameGeometry().topLeft(), size), MainWindowPlacement::screenAreas());
    if (isReady) {
        window->setMinimumSize(MainWindowPlacement::mainMinimumSize);
        window->setMaximumSize(MainWindowPlacement::mainMaximumSize);
    } else {
        window->setMinimumSize(MainWindowPlacement::compactSize);
        window->setMaximumSize(MainWindowPlacement::compactSize);
    }
    // The limits are set first so that the old fixed compact maximum does not clamp the resize to
    // mainSize.
    setFrame(window, frame, false);
    recordWindowFrame(window);
}

void AppDelegate::ensureWindowOnScreen(bool animated)
{
    QWidget* window = m_mainWindow;
    if (!window)
        return;
    const QRect frame(window->frameGeometry().topLeft(), window->size());
    const QList<QRect> screens = MainWindowPlacement::screenAreas();
    // A window already visible enough is left where it is.
    if (MainWindowPlacement::isFrameVisible(frame, screens))
        return;
    setFrame(window, MainWindowPlacement::constrainFrameToScreen(frame, screens), animated);
}

void AppDelegate::applyDockVisibility()
{
    const bool hidden = m_defaults.boolValue(QLatin1String(UserDefaultsKeys::hideDockIcon));
    // Only a shown window gets its taskbar presence changed; a hidden one waits for a later call.
    if (m_mainWindow && m_mainWindow->isVisible() && m_steps.setTaskbarHidden)
        m_steps.setTaskbarHidden(m_mainWindow, hidden);
}

void AppDelegate::showMainWindow()
{
    m_scheduler.callAfter(0, this, [this] {
        QWidget* window = m_mainWindow;
        const bool found = window && MainWindowPlacement::isMainWindow(window);
        if (found) {
            // Only the minimized bit is cleared; a maximized state is kept.
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
            // Shown in the taskbar while it comes forward, whatever the setting.
            if (m_steps.setTaskbarHidden)
                m_steps.setTaskbarHidden(window, false);
            window->raise();
            window->activateWindow();
        }
        // Without a main window, the opener is called when WindowOpener::open() holds one, and the
        // taskbar step is skipped.
        if (!found && WindowOpener::open()) {
            WindowOpener::open()();
            return;
        }
        // 300 ms later the taskbar returns to the user's hideDockIcon setting.
        m_scheduler.callAfter(300, this, [this] { applyDockVisibility(); });
    });
}

void AppDelegate::showPreferences()
{
    showMainWindow();
    // Waits 200 ms so the deferred showMainWindow can bring the window up before the providers tab
    // is requested.
    m_scheduler.callAfter(200, this, [this] {
        m_notifications.post(QLatin1String(NotificationNames::showSettings), QString::fromLatin1(providersSettingsTab));
    });
}

void AppDelegate::checkForUpdates()
{
    if (m_steps.checkForUpdates)
        m_steps.checkForUpdates();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && m_observing) {
        // Moves of a hidden window are not saved.
        if (event->type() == QEvent::Move && m_mainWindow->isVisible()) {
            recordWindowFrame(m_mainWindow);
        } else if (event->type() == QEvent::Close) {
            // The taskbar setting is applied again 100 ms after a close.
            m_scheduler.callAfter(100, this, [this] { applyDockVisibility(); });
        }
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

#include "moc_AppDelegate.cpp"
