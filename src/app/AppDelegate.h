#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class NotificationCenter;
class Scheduler;
class UserDefaults;
class QWidget;

// The desktop side of start-up and shutdown: it sets up and places the main window, creates the
// dictation coordinator and the menu-bar presence right after launch, deletes old recordings
// when the user asked for it, keeps the window on a visible screen, remembers its frame, follows
// the taskbar setting, and answers the main menu's own actions.
//
// Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The steps of launch that belong to other parts of the application; each later part plugs
    // its own in. Unset steps are skipped.
    struct LaunchSteps {
        // Builds the one dictation coordinator.
        std::function<void()> createCoordinator;
        // Builds the menu-bar presence over the coordinator.
        std::function<void()> setupStatusBar;
        // On every activation: the coordinator removes and registers its shortcut handlers again.
        std::function<void()> reregisterShortcutHandlers;
        // The menu's "Check for Updates...".
        std::function<void()> checkForUpdates;
        // Sets the taskbar presence of a shown window (hidden when `hidden`).
        std::function<void(QWidget* window, bool hidden)> setTaskbarHidden;
    };

    struct Environment {
        bool testHost = false;
        bool demoMode = false;
        bool fullAppInTests = false;
        // The folder of saved recordings that the clean-up walks.
        QString recordingsFolder;
        std::function<QDateTime()> now;
    };

    AppDelegate(UserDefaults& defaults, NotificationCenter& notifications, Scheduler& scheduler, LaunchSteps steps, Environment environment,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    // The main scene's window; the delegate configures and watches it.
    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const { return m_mainWindow; }

    // Launch: stops at once inside a test host (unless demo mode or the full application was
    // asked for); otherwise schedules the window set-up, then (on the event loop) creates the
    // coordinator and the menu-bar presence, starts the recordings clean-up and begins observing
    // activation, window moves, closes and screen changes.
    void applicationDidFinishLaunching();
    // Termination: records the main window's frame and stops observing.
    void applicationWillTerminate();

    bool hasLaunched() const { return m_launched; }
    // True once the coordinator step has run.
    bool hasCoordinator() const { return m_coordinatorCreated; }

    // Actions of the main menu and the menu-bar popover.
    void showMainWindow();
    void showPreferences();
    void checkForUpdates();

    // Switches the main window between its fixed welcome/loading form and its resizable form.
    void applyMainWindowMode(bool isReady);
    // Pulls the main window back when less than 75 % of it is visible.
    void ensureWindowOnScreen(bool animated);
    // The taskbar presence follows "hideDockIcon".
    void applyDockVisibility();

    void configureMainWindow(QWidget* window);
    void restoreWindowFrame(QWidget* window);
    void recordWindowFrame(QWidget* window);

signals:
    void coordinatorCreated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applicationDidBecomeActive();
    void screenParametersDidChange();
    void cleanupOldRecordingsIfNeeded();
    void setFrame(QWidget* window, const QRect& frame, bool animated);
    void observeScreens();

    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    Scheduler& m_scheduler;
    LaunchSteps m_steps;
    Environment m_environment;
    QPointer<QWidget> m_mainWindow;
    bool m_launched = false;
    bool m_observing = false;
    bool m_coordinatorCreated = false;
    QList<QMetaObject::Connection> m_observers;
};
