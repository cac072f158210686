#pragma once

#include "capture/UnifiedRecordingIndicatorState.h"
#include "platform/SchedulerTimer.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class KeyboardShortcutService;
class NotificationCenter;
class QPropertyAnimation;
class RecordingLevelSource;
class Scheduler;
class UnifiedRecordingIndicatorView;
class X11CompositingWatcher;

// The floating recording indicator: a frameless, always-on-top tool window that never takes the
// keyboard focus, 200 × 116 at the bottom centre of the primary screen, hosting the indicator view.
// The dictation coordinator shows it while recording and processing and hides it afterwards; a
// processing shown for 15 s without end hides it by itself. Clicks pass through it until a
// recording is shown. While a recording is shown, Escape cancels it from any application, with
// any modifier keys still held. After a dictation it may show a short notice in the pill for a
// moment. On a desktop without a compositing manager, where the window's transparent parts would
// show black, the window is cut to the shape of what it draws; a compositing manager that comes or
// goes while the indicator shows is followed at once. Its time-outs and the pointer's poll run on
// `scheduler`.
class UnifiedRecordingIndicatorWindow : public QWidget {
    Q_OBJECT
public:
    using TranscriptionMode = UnifiedRecordingIndicatorState::TranscriptionMode;

    static constexpr QSize windowSize{200, 116};
    static constexpr int bottomMargin = 20;
    // In window coordinates from the top-left corner: the pill and the bubble.
    static constexpr QRect hoverRect{22, 22, 156, 82};
    static constexpr int processingTimeoutMs = 15000;
    static constexpr int fadeInMs = 200;
    static constexpr int hoverPollMs = 33;
    static constexpr int noticeMs = 2500;

    UnifiedRecordingIndicatorWindow(KeyboardShortcutService& shortcuts, RecordingLevelSource& audioMonitor,
                                    NotificationCenter& notifications, Scheduler& scheduler, QWidget* parent = nullptr);
    ~UnifiedRecordingIndicatorWindow() override;

    // The application's one indicator (defined by the application, which builds it).
    static UnifiedRecordingIndicatorWindow& shared();

    void showIndicator(bool isRecording, bool isProcessing, TranscriptionMode mode);
    // Hides the indicator, unless a notice shows: it stays for its time.
    void hideIndicator();
    // Shows `text` in the pill instead of the meter for noticeMs, then hides; a new recording
    // replaces it at once.
    void showNotice(const QString& text);
    bool isNoticeShowing() const { return m_noticeTimer.isActive(); }
    // The end of the notice's time: the notice goes and the indicator hides.
    void endNotice();
    // Whether the window is cut to the shape of its pill (no compositing manager runs).
    bool isShaped() const { return m_shaped; }

    UnifiedRecordingIndicatorState& recordingState() { return m_recordingState; }
    UnifiedRecordingIndicatorView* hostingView() const { return m_hostingView; }
    bool isInitialized() const { return m_isInitialized; }
    bool isHiding() const { return m_isHiding; }
    bool isProcessingTimerActive() const { return m_processingTimer.isActive(); }
    qint64 processingTimeRemainingMs() const { return m_processingTimer.remainingMs(); }
    bool acceptsMouseEvents() const { return m_acceptsMouse; }
    bool hasHoverMonitors() const { return m_hoverMonitor.isActive(); }

    // Escape's action: cancels only while a recording is shown.
    void handleCancelRecording();
    void handleProcessingTimeout();
    void positionWindow();
    void updateHoverState();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupWindow();
    void updateState(bool isRecording, bool isProcessing, TranscriptionMode mode);
    void startProcessingTimer();
    void presentWindow();
    void installHoverMonitors();
    void removeHoverMonitors();
    void setAcceptsMouseEvents(bool accepts);
    void localProcessingStarted();
    void localProcessingCompleted();
    // Cuts the window to the drawn shape without a compositing manager; lifts the cut with one.
    void applyShape();

    KeyboardShortcutService& m_shortcuts;
    RecordingLevelSource& m_audioMonitor;
    NotificationCenter& m_notifications;
    Scheduler& m_scheduler;

    UnifiedRecordingIndicatorView* m_hostingView = nullptr;
    bool m_isInitialized = false;
    bool m_isHiding = false;
    SchedulerTimer m_processingTimer;
    // The pointer is read wherever it is: the window never has the focus and mostly sits under a
    // pointer that belongs to another application.
    SchedulerTimer m_hoverMonitor;
    SchedulerTimer m_noticeTimer;
    bool m_shaped = false;
    X11CompositingWatcher* m_compositing = nullptr;
    UnifiedRecordingIndicatorState m_recordingState;
    bool m_acceptsMouse = false;
    QPropertyAnimation* m_fadeIn = nullptr;
    quint64 m_startedObserver = 0;
    quint64 m_completedObserver = 0;
};
