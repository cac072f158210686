#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

class AppDelegate;
class QStackedWidget;
class Scheduler;
class UserDefaults;

// What the main scene hosts and asks of the rest of the application. Each screen plugs in its
// factory as it lands; a missing screen is skipped (the welcome screen) or stood in for by a
// plain placeholder (the loading view, the shell).
struct MainSceneParts {
    // The welcome screen; `onComplete` runs when the user finished it.
    std::function<QWidget*(std::function<void()> onComplete)> welcome;
    // The loading view; `onComplete` is its own completion (the start tutorial's Continue).
    std::function<QWidget*(std::function<void()> onComplete)> loading;
    // The main window shell; the delegate is the one the window belongs to.
    std::function<QWidget*(AppDelegate& delegate)> shell;

    // The onboarding state: whether it is complete (unset: complete), completing it, and the
    // check that sends the user back when a required component went missing.
    std::function<bool()> hasCompletedOnboarding;
    std::function<void()> completeOnboarding;
    std::function<void()> refreshOnboardingState;

    // Run at every appearance of the root: the first-run example data, the installation ping,
    // the usage sync (not in demo mode or a test host) and the account service's look for the
    // stored account token.
    std::function<void()> createDemoDataIfNeeded;
    std::function<void()> reportInstallation;
    std::function<void()> startUsageSync;
    std::function<void()> ensureAccountService;

    // Run when the shell appears: the local transcription's start-up.
    std::function<void()> shellDidAppear;

    // A problem found at start that the user must act on (the database's, with what to do): shown
    // above every stage for as long as the program runs. Empty: none.
    QString startupNotice;
};

// The one main window. Its content moves through three stages: the welcome screen until
// onboarding is complete, then the loading view until the dictation coordinator exists (at
// least 2 s when the start tutorial was seen before, else until the tutorial's Continue), then
// the main window shell. The delegate switches the window's form when the shell comes.
class MainSceneWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class Stage { none, welcome, loading, shell };
    Q_ENUM(Stage)
    // How long each stage takes to fade in.
    static constexpr int stageFadeMs = 500;

    // `quiet`: demo mode or a test host, where no usage sync starts.
    MainSceneWindow(AppDelegate& delegate, UserDefaults& defaults, Scheduler& scheduler, MainSceneParts parts, bool quiet,
                    QWidget* parent = nullptr);
    ~MainSceneWindow() override;

    Stage stage() const { return m_stage; }
    bool isCoordinatorReady() const { return m_isCoordinatorReady; }
    QWidget* stageWidget() const { return m_stageWidget; }
    // The start-up notice's bar; null without a notice.
    QWidget* startupNotice() const { return m_notice; }

    // Re-reads the onboarding state and shows the stage it calls for.
    void refreshStage();
    // The loading view's own completion: the shell comes as soon as the coordinator exists.
    void loadingDidComplete();
    // Shows the window, or brings it back from the taskbar, and activates it.
    void openOrFocus();

signals:
    void stageChanged(MainSceneWindow::Stage stage);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rootDidAppear();
    void loadingDidAppear();
    void loadingPollTick(bool hasSeenTutorial, quint64 poll);
    void setCoordinatorReady();
    void bringToFront();
    QWidget* makeStageWidget(Stage stage);

    AppDelegate& m_delegate;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    MainSceneParts m_parts;
    bool m_quiet;
    QStackedWidget* m_stack;
    QWidget* m_notice = nullptr;
    QPointer<QWidget> m_stageWidget;
    Stage m_stage = Stage::none;
    bool m_isCoordinatorReady = false;
    bool m_readyRequested = false;
    qint64 m_loadingStartMs = 0;
    // Each loading appearance starts a poll of its own; older ones stop.
    quint64 m_poll = 0;
};
