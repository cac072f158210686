/*
 * Drives the life of the indicator window, around the view it builds on first use. showIndicator
 * and showNotice set the shared m_recordingState, which the view reads, and present the window
 * through a queued fade-in. hideIndicator, localProcessingCompleted, handleProcessingTimeout and
 * endNotice reset that state, Escape, level monitoring, mouse input and hover polling, then hide
 * on a later event-loop pass. m_isHiding and the notice timer decide whether a hide may go ahead.
 * Hover comes from polling the cursor against hoverRect and from the view's own mouse events.
 * Without a compositing manager, the window is masked to the view's visible shape again whenever
 * that shape or the compositing changes, and at each presentation.
 */
#include "capture/views/UnifiedRecordingIndicatorWindow.h"

#include "capture/KeyboardShortcutService.h"
#include "capture/RecordingLevelSource.h"
#include "capture/views/UnifiedRecordingIndicatorView.h"
#include "platform/NotificationCenter.h"
#include "platform/linux/X11CompositingWatcher.h"
#include "platform/linux/X11WindowHints.h"
#include "names/NotificationNames.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPolygonF>
#include <QPropertyAnimation>
#include <QRegion>
#include <QScreen>
#include <QWindow>

// The window starts transparent for input. setAcceptsMouseEvents changes this later on the native
// window only. The three timers are built here but not started.
UnifiedRecordingIndicatorWindow::UnifiedRecordingIndicatorWindow(KeyboardShortcutService& shortcuts,
                                                                 RecordingLevelSource& audioMonitor,
                                                                 NotificationCenter& notifications, Scheduler& scheduler,
                                                                 QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                          | Qt::WindowTransparentForInput)
    , m_shortcuts(shortcuts)
    , m_audioMonitor(audioMonitor)
    , m_notifications(notifications)
    , m_scheduler(scheduler)
    , m_processingTimer(scheduler, this, processingTimeoutMs, true, [this] { handleProcessingTimeout(); })
    , m_hoverMonitor(scheduler, this, hoverPollMs, false, [this] { updateHoverState(); })
    , m_noticeTimer(scheduler, this, noticeMs, true, [this] { endNotice(); })
{
    setObjectName(QStringLiteral("recordingIndicatorWindow"));
    setWindowTitle(QStringLiteral("Quillvoice Recording"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(windowSize);
}

UnifiedRecordingIndicatorWindow::~UnifiedRecordingIndicatorWindow()
{
    // The observers are removed first, so no processing notification reaches a window that is
    // being torn down.
    m_notifications.removeObserver(m_startedObserver);
    m_notifications.removeObserver(m_completedObserver);
    m_processingTimer.stop();
    m_hoverMonitor.stop();
    // The view reads the state, which goes before the widgets would.
    if (m_hostingView) {
        m_hostingView->removeEventFilter(this);
        delete m_hostingView;
    }
}

// Runs its body only once. The flag is set before any work, so a nested call made during setup
// returns at once.
void UnifiedRecordingIndicatorWindow::setupWindow()
{
    if (m_isInitialized)
        return;
    m_isInitialized = true;

    // The view is a child of this window and reads this window's own m_recordingState.
    m_hostingView = new UnifiedRecordingIndicatorView(m_recordingState, m_audioMonitor, m_notifications, m_scheduler,
                                                      QSize(132, 14), this);
    m_hostingView->move(0, 0);
    m_hostingView->installEventFilter(this);
    connect(m_hostingView, &UnifiedRecordingIndicatorView::visibleShapeChanged, this, &UnifiedRecordingIndicatorWindow::applyShape);
    m_compositing = new X11CompositingWatcher(this);
    connect(m_compositing, &X11CompositingWatcher::compositingChanged, this, [this] {
        applyShape();
        m_hostingView->update();
    });
    // The size must be in place before positionWindow, which centres the window using width() and
    // height().
    resize(windowSize);
    positionWindow();
    // On every virtual desktop, like the always-on-top level.
    create();
    X11WindowHints::showOnAllDesktops(windowHandle());

    if (QGuiApplication* application = qGuiApp) {
        // Queued so that positionWindow runs on a later event-loop pass, not inside the screen
        // signal. One lambda serves all four connections.
        const auto reposition = [this] { QMetaObject::invokeMethod(this, &UnifiedRecordingIndicatorWindow::positionWindow, Qt::QueuedConnection); };
        connect(application, &QGuiApplication::primaryScreenChanged, this, reposition);
        connect(application, &QGuiApplication::screenAdded, this, reposition);
        connect(application, &QGuiApplication::screenRemoved, this, reposition);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            connect(screen, &QScreen::availableGeometryChanged, this, reposition);
    }
    // The returned ids are kept so the destructor can remove both observers.
    m_startedObserver = m_notifications.addObserver(QLatin1String(NotificationNames::localProcessingStarted), this,
                                                    [this](const Notification&) { localProcessingStarted(); });
    m_completedObserver = m_notifications.addObserver(QLatin1String(NotificationNames::localProcessingCompleted), this,
                                                      [this](const Notification&) { localProcessingCompleted(); });

    // The QPointer turns a shortcut fired after this window is destroyed into a no-op.
    QPointer<UnifiedRecordingIndicatorWindow> self(this);
    m_shortcuts.registerCancelRecordingShortcut([self] {
        if (self)
            self->handleCancelRecording();
    });
}

// A call with isRecording false leaves mouse input as it was, so clicks pass through a
// processing-only show. Hover polling always starts. The window is presented on a later pass.
void UnifiedRecordingIndicatorWindow::showIndicator(bool isRecording, bool isProcessing, TranscriptionMode mode)
{
    if (!m_isInitialized)
        setupWindow();
    // Stopping the notice timer and clearing the notice lets a new recording replace a notice at
    // once, and lets a later hideIndicator go ahead.
    m_noticeTimer.stop();
    m_recordingState.setNotice({});
    updateState(isRecording, isProcessing, mode);
    if (isRecording)
        setAcceptsMouseEvents(true);
    installHoverMonitors();
    QPointer<UnifiedRecordingIndicatorWindow> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->presentWindow();
    }, Qt::QueuedConnection);
}

// The state goes idle: Escape is released, the level monitor stops, the window turns click-through
// and hover polling ends so the bubble closes. Then the notice runs for noticeMs.
void UnifiedRecordingIndicatorWindow::showNotice(const QString& text)
{
    if (!m_isInitialized)
        setupWindow();
    m_processingTimer.stop();
    m_recordingState.update(false, false, m_recordingState.transcriptionMode());
    m_shortcuts.setCancelRecordingActive(false);
    m_audioMonitor.stopMonitoring();
    setAcceptsMouseEvents(false);
    removeHoverMonitors();
    m_recordingState.setNotice(text);
    m_noticeTimer.start();
    QPointer<UnifiedRecordingIndicatorWindow> self(this);
    // The queued presentation checks the notice timer. If endNotice or showIndicator has stopped
    // it in the meantime, this presentation is skipped.
    QMetaObject::invokeMethod(this, [self] {
        if (self && self->m_noticeTimer.isActive())
            self->presentWindow();
    }, Qt::QueuedConnection);
}

void UnifiedRecordingIndicatorWindow::endNotice()
{
    // The timer must stop first, because hideIndicator returns early while the notice timer is
    // active.
    m_noticeTimer.stop();
    m_recordingState.setNotice({});
    hideIndicator();
}

void UnifiedRecordingIndicatorWindow::applyShape()
{
    // The window is masked only when the view exists and no compositing manager runs. Otherwise
    // the mask is cleared so the translucent background shows.
    m_shaped = m_hostingView && !X11WindowHints::compositingManagerRunning();
    if (!m_shaped) {
        clearMask();
        return;
    }
    QRegion region;
    // Each fill polygon of the drawn shape is rounded to an integer polygon and added to the
    // region, because the mask is pixel-based.
    for (const QPolygonF& polygon : m_hostingView->visibleShape().toFillPolygons())
        region += QRegion(polygon.toPolygon());
    setMask(region);
}

void UnifiedRecordingIndicatorWindow::presentWindow()
{
    // A compositing manager may have come or gone since the last show.
    applyShape();
    // A window that is already shown is only raised, so its fade does not start again.
    if (isVisible()) {
        raise();
        return;
    }
    // The opacity is set to 0 before show, so the first frame appears transparent and the fade
    // starts from nothing.
    setWindowOpacity(0);
    show();
    raise();
    if (!m_fadeIn) {
        // The animation is created once and then reused. Each presentation stops it and runs it
        // again from 0 to 1 over fadeInMs, which is 200 ms.
        m_fadeIn = new QPropertyAnimation(this, "windowOpacity", this);
        m_fadeIn->setDuration(fadeInMs);
    }
    m_fadeIn->stop();
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    m_fadeIn->start();
}

void UnifiedRecordingIndicatorWindow::updateState(bool isRecording, bool isProcessing, TranscriptionMode mode)
{
    const bool wasProcessing = m_recordingState.isProcessing();
    m_recordingState.update(isRecording, isProcessing, mode);
    // The 15000 ms time-out starts only when the state enters processing and stops only when it
    // leaves. Repeated updates with processing still true do not push the deadline back.
    if (isProcessing && !wasProcessing) {
        startProcessingTimer();
    } else if (!isProcessing && wasProcessing) {
        m_processingTimer.stop();
    }
    m_shortcuts.enableModeOptionsShortcut();

    // Escape belongs to the other applications except while a recording is shown. After the
    // coordinator has taken the shortcuts back (at every activation), a new recording binds it
    // again.
    if (isRecording) {
        QPointer<UnifiedRecordingIndicatorWindow> self(this);
        m_shortcuts.registerCancelRecordingShortcut([self] {
            if (self)
                self->handleCancelRecording();
        });
    }
    // Escape is active exactly while a recording is shown.
    m_shortcuts.setCancelRecordingActive(isRecording);
}

void UnifiedRecordingIndicatorWindow::startProcessingTimer()
{
    m_processingTimer.start();
}

void UnifiedRecordingIndicatorWindow::handleProcessingTimeout()
{
    // This path hides even while a notice shows, because it does not check the notice timer. It
    // clears m_isHiding so a later hideIndicator is not blocked.
    removeHoverMonitors();
    m_processingTimer.stop();
    m_isHiding = false;
    m_audioMonitor.stopMonitoring();
    m_recordingState.update(false, false, m_recordingState.transcriptionMode());
    m_shortcuts.setCancelRecordingActive(false);
    QMetaObject::invokeMethod(this, [this] {
        if (m_fadeIn)
            m_fadeIn->stop();
        // The fade-in is stopped first so it cannot keep changing the opacity. The opacity is then
        // reset to 1 for the next presentation.
        hide();
        setWindowOpacity(1.0);
    }, Qt::QueuedConnection);
}

void UnifiedRecordingIndicatorWindow::localProcessingStarted()
{
    // This arms the time-out even when processing was never entered through updateState.
    startProcessingTimer();
}

void UnifiedRecordingIndicatorWindow::localProcessingCompleted()
{
    m_processingTimer.stop();
    m_recordingState.update(false, false, m_recordingState.transcriptionMode());
    m_shortcuts.setCancelRecordingActive(false);
    QPointer<UnifiedRecordingIndicatorWindow> self(this);
    // The hide is queued. hideIndicator also releases the monitor, mouse input and hover polling.
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->hideIndicator();
    }, Qt::QueuedConnection);
}

void UnifiedRecordingIndicatorWindow::hideIndicator()
{
    // The method returns while a queued hide is still pending, or while a notice shows, which ends
    // through endNotice. The cleanup below is synchronous, and only the hide itself waits for the
    // event loop.
    if (m_isHiding || m_noticeTimer.isActive())
        return;
    m_isHiding = true;
    m_processingTimer.stop();
    m_recordingState.update(false, false, m_recordingState.transcriptionMode());
    m_shortcuts.setCancelRecordingActive(false);
    m_audioMonitor.stopMonitoring();
    setAcceptsMouseEvents(false);
    removeHoverMonitors();
    QPointer<UnifiedRecordingIndicatorWindow> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (!self)
            return;
        if (self->m_fadeIn)
            self->m_fadeIn->stop();
        self->hide();
        // The flag is cleared only after the hide, so repeated calls before the queued hide runs
        // are ignored.
        self->m_isHiding = false;
    }, Qt::QueuedConnection);
}

void UnifiedRecordingIndicatorWindow::handleCancelRecording()
{
    // The method only posts the request. It changes no state itself, and userCancelled marks the
    // request as a cancel.
    if (!m_recordingState.isRecording())
        return;
    m_notifications.post(QLatin1String(NotificationNames::toggleRecordingRequest), {},
                         {{QLatin1String(NotificationUserInfoKeys::userCancelled), true}});
}

void UnifiedRecordingIndicatorWindow::setAcceptsMouseEvents(bool accepts)
{
    m_acceptsMouse = accepts;
    // Changed on the native window: changing the widget's flags would hide and re-create it.
    if (!windowHandle())
        create();
    // Clearing the flag makes the window accept input, and setting it lets clicks pass through.
    windowHandle()->setFlag(Qt::WindowTransparentForInput, !accepts);
}

void UnifiedRecordingIndicatorWindow::installHoverMonitors()
{
    // Nothing happens while polling already runs. The immediate update sets the hover state
    // without waiting for the first poll, which comes after hoverPollMs (33 ms).
    if (m_hoverMonitor.isActive())
        return;
    m_hoverMonitor.start();
    updateHoverState();
}

void UnifiedRecordingIndicatorWindow::removeHoverMonitors()
{
    m_hoverMonitor.stop();
    // Hovering is forced to false, because once polling stops nothing else would clear it.
    m_recordingState.setHovering(false);
}

void UnifiedRecordingIndicatorWindow::updateHoverState()
{
    // The global cursor position minus the frame's top-left gives window coordinates. For example,
    // with the window at (860, 944) and the cursor at (900, 1000), the point is (40, 56), which
    // lies inside hoverRect (x 22–177, y 22–103), so the pointer is hovering. A hidden window
    // never counts as hovered.
    const QPoint local = QCursor::pos() - frameGeometry().topLeft();
    const bool inside = isVisible() && hoverRect.contains(local);
    m_recordingState.setHovering(inside);
}

void UnifiedRecordingIndicatorWindow::positionWindow()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    // The window is centred horizontally and sits bottomMargin above the bottom of the available
    // area. For example, with 1920 × 1080 at (0, 0): x = (1920 − 200) / 2 = 860 and y = 1080 − 20
    // − 116 = 944.
    move(visible.x() + (visible.width() - width()) / 2, visible.y() + visible.height() - bottomMargin - height());
}

void UnifiedRecordingIndicatorWindow::mouseMoveEvent(QMouseEvent* event)
{
    // These events arrive only while the window accepts mouse input. Polling covers the rest of
    // the time.
    updateHoverState();
    QWidget::mouseMoveEvent(event);
}

bool UnifiedRecordingIndicatorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The view's moves and leaves update the hover state at once instead of waiting for the next
    // poll. The event is passed on unchanged.
    if (watched == m_hostingView && (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave))
        updateHoverState();
    return QWidget::eventFilter(watched, event);
}

#include "moc_UnifiedRecordingIndicatorWindow.cpp"
