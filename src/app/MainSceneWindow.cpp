/*
 * Hosts the main window's content in a stacked widget and moves it through the welcome, loading
 * and shell stages. refreshStage picks the stage from the onboarding check and
 * m_isCoordinatorReady, builds its page from the parts (or a placeholder), swaps it in, fades it
 * in and runs that stage's hook. The loading stage polls every 100 ms, while setCoordinatorReady
 * can be reached from a poll, from the loading view's completion, or from the delegate's
 * coordinatorCreated signal when a completion was waiting. It flips the flag once and moves to the
 * shell. A start-up notice, when given, sits above the stack for the window's whole life.
 */
#include "app/MainSceneWindow.h"

#include "app/AppDelegate.h"
#include "app/MainWindowPlacement.h"
#include "app/WindowOpener.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"
#include "ui/kit/KitAppearance.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPalette>
#include <QStyle>
#include <QShowEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Three loading timings. The poll period. The shortest time the loading stage shows before a poll
// may end it when the tutorial was seen. The elapsed time after which, with the coordinator
// present and the tutorial unseen, polling stops.
constexpr qint64 pollIntervalMs = 100;
constexpr qint64 minimumLoadingMs = 2000;
constexpr qint64 tutorialPollLimitMs = 10000;

// The page for a stage whose factory is unset: one centred label in 22-pixel demi-bold, under an
// object name by which the page can be found.
QWidget* placeholder(const QString& objectName, const QString& text)
{
    auto* widget = new QWidget;
    widget->setObjectName(objectName);
    auto* layout = new QVBoxLayout(widget);
    auto* label = new QLabel(text, widget);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    layout->addWidget(label);
    return widget;
}

// A bar across the top of the window: a warning sign and the text, in the same light amber in
// either appearance so that it reads as the one thing out of place. It stays; it has no close
// button, as the problem stays until the user acts and restarts.
QWidget* noticeBar(const QString& text)
{
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("mainScene.startupNotice"));
    QPalette colours = bar->palette();
    colours.setColor(QPalette::Window, QColor(0xFF, 0xF1, 0xC2));
    colours.setColor(QPalette::WindowText, QColor(0x3D, 0x2E, 0x00));
    colours.setColor(QPalette::Text, QColor(0x3D, 0x2E, 0x00));
    bar->setPalette(colours);
    bar->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    auto* sign = new QLabel;
    sign->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(22, 22));
    sign->setAlignment(Qt::AlignTop);
    layout->addWidget(sign);
    // The label renders rich text, so the notice is HTML-escaped: characters like "<" in it show
    // as they are, while the bold heading stays markup.
    auto* label = new QLabel(QStringLiteral("<b>Quillvoice has a problem with its database.</b> ") + text.toHtmlEscaped());
    label->setObjectName(QStringLiteral("mainScene.startupNotice.text"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label, 1);
    return bar;
}

// Fades `widget` from opacity 0 to 1 over stageFadeMs (500 ms) with an ease-in-out curve; the
// effect and the animation are both children of `widget`.
void fadeIn(QWidget* widget)
{
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(MainSceneWindow::stageFadeMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The effect goes when the fade is done: it would otherwise paint the whole page offscreen.
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    // DeleteWhenStopped frees the animation when it ends, so each stage change leaves none behind.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// Without a notice the stack is the central widget itself; with one, a zero-margin column holds
// the bar and then the stack, whose stretch of 1 gives it all the spare height.
MainSceneWindow::MainSceneWindow(AppDelegate& delegate, UserDefaults& defaults, Scheduler& scheduler, MainSceneParts parts, bool quiet,
                                 QWidget* parent)
    : QMainWindow(parent)
    , m_delegate(delegate)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_parts(std::move(parts))
    , m_quiet(quiet)
    , m_stack(new QStackedWidget)
{
    // This object name is the first thing MainWindowPlacement::isMainWindow checks.
    setObjectName(QLatin1String(MainWindowPlacement::mainWindowIdentifier));
    setWindowTitle(QStringLiteral("Quillvoice"));
    resize(MainWindowPlacement::compactSize);
    setMinimumSize(MainWindowPlacement::compactSize);
    if (m_parts.startupNotice.isEmpty()) {
        setCentralWidget(m_stack);
    } else {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_notice = noticeBar(m_parts.startupNotice);
        layout->addWidget(m_notice);
        layout->addWidget(m_stack, 1);
        setCentralWidget(central);
    }
    // coordinatorCreated only matters when loadingDidComplete ran before the coordinator existed
    // and left m_readyRequested set.
    connect(&m_delegate, &AppDelegate::coordinatorCreated, this, [this] {
        if (m_readyRequested)
            setCoordinatorReady();
    });
    // Shows a first stage before the window appears; showEvent re-evaluates it.
    refreshStage();
}

MainSceneWindow::~MainSceneWindow() = default;

void MainSceneWindow::refreshStage()
{
    // An unset hasCompletedOnboarding counts as complete. Without a welcome factory an unfinished
    // onboarding does not block anything: not onboarded, no welcome, coordinator not ready gives
    // loading.
    const bool onboarded = !m_parts.hasCompletedOnboarding || m_parts.hasCompletedOnboarding();
    const bool hasWelcome = static_cast<bool>(m_parts.welcome);
    Stage next = Stage::shell;
    if (!onboarded && hasWelcome)
        next = Stage::welcome;
    else if (!m_isCoordinatorReady)
        next = Stage::loading;
    // The same stage again rebuilds nothing and reruns no hook, so the repeated calls from each
    // show keep the current page and its state.
    if (next == m_stage)
        return;
    m_stage = next;
    // The new page is added and shown before the old one leaves, so the stack is never empty.
    QWidget* widget = makeStageWidget(next);
    m_stack->addWidget(widget);
    m_stack->setCurrentWidget(widget);
    if (m_stageWidget) {
        m_stack->removeWidget(m_stageWidget);
        // deleteLater, because this can run inside the old page's own callback (the welcome page's
        // onComplete calls refreshStage); deleting it at once would destroy the caller.
        m_stageWidget->deleteLater();
    }
    m_stageWidget = widget;
    // Before the shell, which keeps them in its appearance itself, menus and alerts take the
    // appearance the user chose, once there is a choice.
    if (next != Stage::shell) {
        // A stored true means dark; with no stored choice popups are left as they are.
        const QString theme = QLatin1String(UserDefaultsKeys::selectedTheme);
        if (m_defaults.hasStoredValue(theme))
            KitAppearance::applyToPopups(m_defaults.boolValue(theme) ? Appearance::dark : Appearance::light);
    }
    fadeIn(widget);
    // Each appearance of the loading stage starts a fresh poll.
    if (next == Stage::loading)
        loadingDidAppear();
    else if (next == Stage::shell && m_parts.shellDidAppear)
        m_parts.shellDidAppear();
    emit stageChanged(next);
}

QWidget* MainSceneWindow::makeStageWidget(Stage stage)
{
    // none is never chosen by refreshStage, but it falls through to the shell like Stage::shell.
    switch (stage) {
    case Stage::welcome:
        // The welcome page's completion first marks onboarding done, so the re-evaluation that
        // follows moves on to loading or the shell.
        return m_parts.welcome([this] {
            if (m_parts.completeOnboarding)
                m_parts.completeOnboarding();
            refreshStage();
        });
    case Stage::loading:
        if (m_parts.loading)
            return m_parts.loading([this] { loadingDidComplete(); });
        return placeholder(QStringLiteral("mainScene.loading"), QStringLiteral("Loading Quillvoice…"));
    case Stage::shell:
    case Stage::none:
        break;
    }
    if (m_parts.shell)
        return m_parts.shell(m_delegate);
    return placeholder(QStringLiteral("mainScene.shell"), QStringLiteral("Quillvoice"));
}

void MainSceneWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as un-minimising. Only shows the program
    // asks for rerun the appearance work.
    if (!event->spontaneous())
        rootDidAppear();
}

void MainSceneWindow::rootDidAppear()
{
    // Points the opener WindowOpener holds at this window's openOrFocus.
    WindowOpener::open() = [this] { openOrFocus(); };
    if (m_parts.refreshOnboardingState)
        m_parts.refreshOnboardingState();
    refreshStage();
    if (m_parts.createDemoDataIfNeeded)
        m_parts.createDemoDataIfNeeded();
    if (m_parts.reportInstallation)
        m_parts.reportInstallation();
    // In quiet mode (demo or a test host) the usage sync is not started; the other hooks run on
    // every appearance.
    if (!m_quiet && m_parts.startUsageSync)
        m_parts.startUsageSync();
    if (m_parts.ensureAccountService)
        m_parts.ensureAccountService();
}

void MainSceneWindow::loadingDidAppear()
{
    // The start time and the tutorial flag are taken once for this appearance. Raising m_poll
    // makes ticks left over from an earlier appearance see a different id and stop.
    m_loadingStartMs = m_scheduler.nowMs();
    const bool hasSeenTutorial = m_defaults.boolValue(QLatin1String(UserDefaultsKeys::hasSeenOnboardingTutorial));
    const quint64 poll = ++m_poll;
    m_scheduler.callAfter(pollIntervalMs, this, [this, hasSeenTutorial, poll] { loadingPollTick(hasSeenTutorial, poll); });
}

void MainSceneWindow::loadingPollTick(bool hasSeenTutorial, quint64 poll)
{
    // Stops when a newer poll took over or the shell is already on its way.
    if (poll != m_poll || m_isCoordinatorReady)
        return;
    const qint64 elapsed = m_scheduler.nowMs() - m_loadingStartMs;
    const bool coordinator = m_delegate.hasCoordinator();
    // Example with the tutorial seen: the coordinator exists at 1.2 s, so polling goes on; at the
    // 2.0 s tick the stage moves on. With the tutorial unseen, no tick ever sets ready.
    if (coordinator && hasSeenTutorial && elapsed >= minimumLoadingMs) {
        setCoordinatorReady();
        return;
    }
    // Without the tutorial seen, only the tutorial's Continue leaves the loading stage.
    if (coordinator && !hasSeenTutorial && elapsed >= tutorialPollLimitMs)
        return;
    // Otherwise polls again in 100 ms, without end while the coordinator is missing.
    m_scheduler.callAfter(pollIntervalMs, this, [this, hasSeenTutorial, poll] { loadingPollTick(hasSeenTutorial, poll); });
}

void MainSceneWindow::loadingDidComplete()
{
    // The shell needs the coordinator: until it exists the loading view stays.
    if (!m_delegate.hasCoordinator()) {
        // Remembered, so that the coordinatorCreated connection finishes the move when the
        // coordinator arrives.
        m_readyRequested = true;
        return;
    }
    setCoordinatorReady();
}

void MainSceneWindow::setCoordinatorReady()
{
    // Runs once. Raising m_poll stops any tick in flight; refreshStage then picks the shell unless
    // an unfinished onboarding with a welcome page comes first.
    if (m_isCoordinatorReady)
        return;
    m_isCoordinatorReady = true;
    ++m_poll;
    refreshStage();
    m_delegate.applyMainWindowMode(true);
    // After 600 ms the window is raised, but only if it is visible then, so a hidden window is not
    // brought up.
    m_scheduler.callAfter(600, this, [this] { bringToFront(); });
}

void MainSceneWindow::bringToFront()
{
    if (isVisible())
        raise();
}

void MainSceneWindow::openOrFocus()
{
    // Clears only the minimised bit, so a maximised or full-screen state survives.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // In the taskbar while it comes forward; then back to the user's setting.
    m_scheduler.callAfter(300, this, [this] { m_delegate.applyDockVisibility(); });
}

#include "moc_MainSceneWindow.cpp"
