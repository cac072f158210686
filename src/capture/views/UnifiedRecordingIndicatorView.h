#pragma once

#include "platform/SchedulerTimer.h"

#include <QPainterPath>
#include <QSize>
#include <QWidget>

class NotificationCenter;
class QVariantAnimation;
class RecorderBubbleButton;
class RecordingLevelSource;
class Scheduler;
class UnifiedRecordingIndicatorState;

// The content of the recording indicator window, 200 × 116 on a transparent background: a dark
// pill 12 above the bottom edge with the live level meter while recording, or "Transcribing…"
// while processing; above it, while the pointer is over the indicator, a bubble with the stop and
// cancel buttons, which post "ToggleRecordingRequest". It starts and stops the level monitor as
// recording begins and ends. After a dictation it may show a short notice in the pill, two lines
// high when the text needs them. The bubble's closing delay runs on `scheduler`.
class UnifiedRecordingIndicatorView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize viewSize{200, 116};
    static constexpr double levelAnimationSeconds = 1.0 / 30.0;
    static constexpr int bubbleCloseDelayMs = 180;

    UnifiedRecordingIndicatorView(UnifiedRecordingIndicatorState& state, RecordingLevelSource& audioMonitor,
                                  NotificationCenter& notifications, Scheduler& scheduler,
                                  QSize trackSize = QSize(132, 14), QWidget* parent = nullptr);
    ~UnifiedRecordingIndicatorView() override;

    // The level the meter shows: the monitor's level, limited to 0…1 (not a number counts 0),
    // while recording and not processing; otherwise 0.
    double displayLevel() const;
    bool showBubble() const { return m_showBubble; }
    bool isHoveringPill() const { return m_isHoveringPill; }
    // What assistive technology reads for the pill: "Recording" or "Transcribing", and the
    // sound-level value while recording.
    QString pillAccessibleName() const;
    QString pillAccessibleValue() const;

    RecorderBubbleButton* stopButton() const { return m_stopButton; }
    RecorderBubbleButton* cancelButton() const { return m_cancelButton; }

    void updateBubbleVisibility();

    // What the view draws, without the shadows: the pill (or the notice) and the bubble while it
    // shows. A window without a compositor shows only this.
    QPainterPath visibleShape() const;
    // Where the pill is drawn now: larger for a notice that needs more than one line.
    QRectF currentPillRect() const;
    // The font of the pill's labels and notices.
    QFont labelFont() const;

signals:
    void visibleShapeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void stopAction();
    void cancelAction();
    void levelChanged();
    void refreshState();
    void setBubbleProgress(double progress);
    void animateBubble(bool open);

    UnifiedRecordingIndicatorState& m_state;
    RecordingLevelSource& m_audioMonitor;
    NotificationCenter& m_notifications;
    QSize m_trackSize;

    bool m_isHoveringPill = false;
    bool m_showBubble = false;
    SchedulerTimer m_hideWorkItem;

    double m_shownLevel = 0;
    double m_bubbleProgress = 0;
    QVariantAnimation* m_levelAnimation;
    QVariantAnimation* m_bubbleAnimation;
    QWidget* m_pill;
    RecorderBubbleButton* m_stopButton;
    RecorderBubbleButton* m_cancelButton;
};
