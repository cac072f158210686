/*
 * Paints the indicator window: a pill showing the sound level, "Transcribing…" or a notice, and
 * above it a bubble holding the stop and cancel buttons. The bubble opens while the state says the
 * pointer is over the pill and closes after a delay. The view follows the state's signals:
 * recording starts and stops level monitoring, processing disables the buttons, and a notice
 * resizes the pill. Changes to the drawn area are announced through visibleShapeChanged, with
 * visibleShape() giving the area. The buttons post a toggle-recording request, with userCancelled
 * false for stop and true for cancel.
 */
#include "capture/views/UnifiedRecordingIndicatorView.h"

#include "capture/RecordingLevelSource.h"
#include "capture/UnifiedRecordingIndicatorState.h"
#include "capture/views/RecorderBubbleButton.h"
#include "platform/NotificationCenter.h"
#include "names/NotificationNames.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

const QColor surface = QColor::fromRgbF(0.035f, 0.035f, 0.04f);
const QColor trackColour = QColor::fromRgbF(0.153f, 0.153f, 0.165f);
const QColor trackBorder = QColor::fromRgbF(0.341f, 0.341f, 0.345f);
const QColor fillColour = QColor::fromRgbF(0.976f, 0.976f, 0.976f);
const QColor labelColour = QColor::fromRgbF(1, 1, 1, 0.85f);
const QColor shadowColour = QColor::fromRgbF(0, 0, 0, 0.25f);

// The pill ends at y = 104, like widePillRect, so a taller notice pill grows upwards.
constexpr QRectF pillRect{22, 72, 156, 32};
// A notice too long for the pill: as wide as the window allows, at least two lines high, and
// higher for as many lines as the notice needs.
constexpr QRectF widePillRect{8, 60, 184, 44};
// Vertical margin above and below wrapped notice lines; labelPadding is the horizontal one.
constexpr double noticeLineMargin = 8;
constexpr double labelPadding = 14;
constexpr double pillRadius = 16;
// Sits above the pill, from y = 22 to 66, leaving a 6-pixel gap before the pill at 72.
constexpr QRectF bubbleRect{44, 22, 112, 44};
constexpr double bubbleRadius = 22;
// A closed bubble is drawn at 86% of its size and 8 pixels lower, so it appears to rise out of the
// pill.
constexpr double closedBubbleScale = 0.86;
constexpr double closedBubbleOffset = 8;

// A soft shadow of radius 5, 2 below the shape.
void drawShadow(QPainter& painter, const QPainterPath& shape, double opacity)
{
    painter.save();
    painter.translate(0, 2);
    // Five strokes 10, 8, 6, 4 and 2 wide, each at alpha 0.25 × opacity / 5 (0.05 at opacity 1).
    // They overlap, so the shadow darkens towards the outline, and the fill drawn afterwards
    // covers their inner half.
    for (int ring = 5; ring >= 1; --ring) {
        QColor colour = shadowColour;
        colour.setAlphaF(float(shadowColour.alphaF() * opacity / 5.0));
        painter.setPen(QPen(colour, ring * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    painter.restore();
}

} // namespace

UnifiedRecordingIndicatorView::UnifiedRecordingIndicatorView(UnifiedRecordingIndicatorState& state,
                                                             RecordingLevelSource& audioMonitor,
                                                             NotificationCenter& notifications, Scheduler& scheduler,
                                                             QSize trackSize, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_audioMonitor(audioMonitor)
    , m_notifications(notifications)
    , m_trackSize(trackSize)
    , m_hideWorkItem(scheduler, this, bubbleCloseDelayMs, true, [this] {
        // The pointer came back before the delay ran out: the bubble stays.
        if (m_isHoveringPill)
            return;
        m_showBubble = false;
        animateBubble(false);
    })
    , m_levelAnimation(new QVariantAnimation(this))
    , m_bubbleAnimation(new QVariantAnimation(this))
    , m_pill(new QWidget(this))
    , m_stopButton(new RecorderBubbleButton(RecorderBubbleButton::Kind::stop, this))
    , m_cancelButton(new RecorderBubbleButton(RecorderBubbleButton::Kind::cancel, this))
{
    setObjectName(QStringLiteral("recordingIndicator"));
    setFixedSize(viewSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);

    // The pill is painted by this view; the child gives it its shape for the pointer and its
    // name for assistive technology.
    m_pill->setObjectName(QStringLiteral("recordingIndicator.pill"));
    m_pill->setGeometry(pillRect.toRect());
    // Clicks pass through to the view and its buttons; the child only gives the pill a shape and a
    // name.
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Buttons 36 wide, 12 apart, centred in the bubble.
    const int buttonSize = m_stopButton->width();
    // With 36-pixel buttons, the pair spans 84 pixels. left = 44 + (112 - 84) / 2 = 58 and top =
    // 22 + (44 - 36) / 2 = 26, so cancel sits at x = 106.
    const int left = int(bubbleRect.x() + (bubbleRect.width() - (2 * buttonSize + 12)) / 2);
    const int top = int(bubbleRect.y() + (bubbleRect.height() - buttonSize) / 2);
    m_stopButton->move(left, top);
    m_cancelButton->move(left + buttonSize + 12, top);
    connect(m_stopButton, &QAbstractButton::clicked, this, &UnifiedRecordingIndicatorView::stopAction);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &UnifiedRecordingIndicatorView::cancelAction);

    m_levelAnimation->setEasingCurve(QEasingCurve::Linear);
    m_levelAnimation->setDuration(qRound(levelAnimationSeconds * 1000));
    connect(m_levelAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownLevel = value.toDouble();
        update();
    });
    connect(m_bubbleAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setBubbleProgress(value.toDouble()); });
    // Sets the buttons' click-through from m_showBubble and moves the bubble towards closed.
    animateBubble(false);

    connect(&m_audioMonitor, &RecordingLevelSource::currentLevelChanged, this, &UnifiedRecordingIndicatorView::levelChanged);
    // displayLevel() is 0 while processing, so the track is emptied too.
    connect(&m_state, &UnifiedRecordingIndicatorState::isProcessingChanged, this, [this] {
        refreshState();
        levelChanged();
    });
    // Monitoring follows recording: it starts when a recording begins and stops when one ends.
    connect(&m_state, &UnifiedRecordingIndicatorState::isRecordingChanged, this, [this](bool recording) {
        if (recording && !m_audioMonitor.isMonitoring())
            m_audioMonitor.startMonitoring();
        else if (!recording && m_audioMonitor.isMonitoring())
            m_audioMonitor.stopMonitoring();
        refreshState();
        levelChanged();
    });
    connect(&m_state, &UnifiedRecordingIndicatorState::isHoveringChanged, this, [this](bool hovering) {
        m_isHoveringPill = hovering;
        updateBubbleVisibility();
    });
    connect(&m_state, &UnifiedRecordingIndicatorState::noticeChanged, this, [this] {
        // A notice can change the pill's size, and a shown notice hides the bubble, so the shape
        // is announced again.
        m_pill->setGeometry(currentPillRect().toRect());
        refreshState();
        emit visibleShapeChanged();
    });
    refreshState();
}

UnifiedRecordingIndicatorView::~UnifiedRecordingIndicatorView()
{
    // The children go first, and their last events must not reach this half-destroyed view.
    disconnect(&m_state, nullptr, this, nullptr);
    disconnect(&m_audioMonitor, nullptr, this, nullptr);
}

double UnifiedRecordingIndicatorView::displayLevel() const
{
    // Clamps the monitor's level to 0 to 1. Example: 1.3 shows 1; NaN or -0.2 shows 0.
    if (!m_state.isRecording() || m_state.isProcessing())
        return 0;
    const double level = m_audioMonitor.currentLevel();
    if (std::isnan(level) || level < 0)
        return 0;
    return std::min(level, 1.0);
}

QString UnifiedRecordingIndicatorView::pillAccessibleName() const
{
    if (!m_state.notice().isEmpty())
        return m_state.notice();
    return m_state.isProcessing() ? QStringLiteral("Transcribing") : QStringLiteral("Recording");
}

QString UnifiedRecordingIndicatorView::pillAccessibleValue() const
{
    if (m_state.isProcessing() || !m_state.notice().isEmpty())
        return {};
    // Truncated, not rounded: a level of 0.456 reads "45 percent".
    return QStringLiteral("Sound level %1 percent").arg(qint64(std::trunc(displayLevel() * 100)));
}

void UnifiedRecordingIndicatorView::updateBubbleVisibility()
{
    // Stopping a pending close first means a quick return to the pill keeps the bubble open.
    // Leaving starts the delay rather than closing at once.
    m_hideWorkItem.stop();
    if (m_isHoveringPill) {
        m_showBubble = true;
        animateBubble(true);
    } else {
        m_hideWorkItem.start();
    }
}

void UnifiedRecordingIndicatorView::stopAction()
{
    // Clicks are ignored once the bubble is closing or closed. Stop posts only while recording and
    // not processing.
    if (!m_showBubble)
        return;
    if (m_state.isRecording() && !m_state.isProcessing()) {
        m_notifications.post(QLatin1String(NotificationNames::toggleRecordingRequest), {},
                             {{QLatin1String(NotificationUserInfoKeys::userCancelled), false}});
    }
}

void UnifiedRecordingIndicatorView::cancelAction()
{
    if (!m_showBubble)
        return;
    // Cancel posts whenever no processing runs, recording or not.
    if (!m_state.isProcessing()) {
        m_notifications.post(QLatin1String(NotificationNames::toggleRecordingRequest), {},
                             {{QLatin1String(NotificationUserInfoKeys::userCancelled), true}});
    }
}

void UnifiedRecordingIndicatorView::levelChanged()
{
    // Restarting from the shown level lets a new reading continue the bar's movement without a
    // jump.
    m_levelAnimation->stop();
    m_levelAnimation->setStartValue(m_shownLevel);
    m_levelAnimation->setEndValue(displayLevel());
    m_levelAnimation->start();
    m_pill->setAccessibleDescription(pillAccessibleValue());
}

void UnifiedRecordingIndicatorView::refreshState()
{
    // Both buttons are disabled while processing.
    const bool enabled = !m_state.isProcessing();
    m_stopButton->setEnabled(enabled);
    m_cancelButton->setEnabled(enabled);
    m_pill->setAccessibleName(pillAccessibleName());
    m_pill->setAccessibleDescription(pillAccessibleValue());
    update();
}

void UnifiedRecordingIndicatorView::setBubbleProgress(double progress)
{
    // Progress can pass 1 under OutBack, so button opacity is clamped. The shape is announced only
    // when progress crosses 0.001, because visibleShape() uses the full bubble whatever the
    // progress.
    const bool wasVisible = m_bubbleProgress > 0.001;
    m_bubbleProgress = progress;
    for (RecorderBubbleButton* button : {m_stopButton, m_cancelButton})
        button->setBubbleOpacity(std::clamp(progress, 0.0, 1.0));
    update();
    if (wasVisible != (progress > 0.001))
        emit visibleShapeChanged();
}

QFont UnifiedRecordingIndicatorView::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

QRectF UnifiedRecordingIndicatorView::currentPillRect() const
{
    const QString notice = m_state.notice();
    const QFontMetricsF metrics(labelFont());
    // A notice fits when its width plus 28 is at most 156, that is, at most 128 pixels wide.
    if (notice.isEmpty() || metrics.horizontalAdvance(notice) + 2 * labelPadding <= pillRect.width())
        return pillRect;
    const QRectF lines = metrics.boundingRect(QRectF(0, 0, widePillRect.width() - 2 * labelPadding, 1000), Qt::TextWordWrap, notice);
    // Wrapped at 184 - 28 = 156 pixels. Example: lines measuring 40.3 high give a height of
    // max(44, 41 + 16) = 57, so the pill's top is at 104 - 57 = 47.
    const double height = std::max(widePillRect.height(), std::ceil(lines.height()) + 2 * noticeLineMargin);
    return QRectF(widePillRect.left(), widePillRect.bottom() - height, widePillRect.width(), height);
}

QPainterPath UnifiedRecordingIndicatorView::visibleShape() const
{
    QPainterPath shape;
    shape.addRoundedRect(currentPillRect(), pillRadius, pillRadius);
    // The bubble at its full size while it shows at all: a mask does not follow its animation.
    if (m_bubbleProgress > 0.001 && m_state.notice().isEmpty())
        shape.addRoundedRect(bubbleRect, bubbleRadius, bubbleRadius);
    return shape.simplified();
}

void UnifiedRecordingIndicatorView::animateBubble(bool open)
{
    // A closed bubble takes no clicks.
    for (RecorderBubbleButton* button : {m_stopButton, m_cancelButton})
        button->setAttribute(Qt::WA_TransparentForMouseEvents, !m_showBubble);
    m_bubbleAnimation->stop();
    m_bubbleAnimation->setStartValue(m_bubbleProgress);
    m_bubbleAnimation->setEndValue(open ? 1.0 : 0.0);
    // Opening takes 300 ms with an overshoot; closing takes bubbleCloseDelayMs without one.
    m_bubbleAnimation->setDuration(open ? 300 : bubbleCloseDelayMs);
    m_bubbleAnimation->setEasingCurve(open ? QEasingCurve::OutBack : QEasingCurve::OutCubic);
    m_bubbleAnimation->start();
}

void UnifiedRecordingIndicatorView::showEvent(QShowEvent* event)
{
    // Picks up monitoring for a recording already under way when the window appears.
    if (m_state.isRecording() && !m_audioMonitor.isMonitoring())
        m_audioMonitor.startMonitoring();
    QWidget::showEvent(event);
}

void UnifiedRecordingIndicatorView::hideEvent(QHideEvent* event)
{
    // The bubble is reset at once rather than animated, so a window shown again starts with it
    // closed and its buttons not clickable.
    m_hideWorkItem.stop();
    m_showBubble = false;
    m_isHoveringPill = false;
    animateBubble(false);
    m_bubbleAnimation->stop();
    setBubbleProgress(0);
    // Monitoring goes on if a recording is still running.
    if (!m_state.isRecording())
        m_audioMonitor.stopMonitoring();
    QWidget::hideEvent(event);
}

void UnifiedRecordingIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The bubble: scaled from its bottom centre and moved towards the pill while closed.
    const double progress = std::clamp(m_bubbleProgress, 0.0, 1.2);
    if (progress > 0.001 && m_state.notice().isEmpty()) {
        painter.save();
        // Progress 0 draws the bubble at 0.86 scale, 8 pixels low; progress 1 draws it at full
        // size in place.
        const double scale = closedBubbleScale + (1.0 - closedBubbleScale) * progress;
        const QPointF anchor(bubbleRect.center().x(), bubbleRect.bottom());
        painter.translate(anchor.x(), anchor.y() + closedBubbleOffset * (1.0 - progress));
        painter.scale(scale, scale);
        painter.translate(-anchor);
        painter.setOpacity(std::clamp(progress, 0.0, 1.0));
        QPainterPath bubble;
        bubble.addRoundedRect(bubbleRect, bubbleRadius, bubbleRadius);
        drawShadow(painter, bubble, 1.0);
        painter.fillPath(bubble, surface);
        painter.restore();
    }

    const QRectF pillArea = currentPillRect();
    QPainterPath pill;
    pill.addRoundedRect(pillArea, pillRadius, pillRadius);
    drawShadow(painter, pill, 1.0);
    painter.fillPath(pill, surface);

    const QString notice = m_state.notice();
    // A notice takes the place of "Transcribing…", and both take the place of the track.
    if (m_state.isProcessing() || !notice.isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(labelColour);
        if (!notice.isEmpty()) {
            painter.drawText(pillArea.adjusted(labelPadding, 0, -labelPadding, 0),
                             Qt::AlignCenter | Qt::TextWordWrap, notice);
        } else {
            painter.drawText(pillArea, Qt::AlignCenter, QStringLiteral("Transcribing\u2026"));
        }
        return;
    }

    // Centred on pillRect. This is always the pill in use here, because a notice returned above.
    const QRectF track(pillRect.center().x() - m_trackSize.width() / 2.0,
                       pillRect.center().y() - m_trackSize.height() / 2.0, m_trackSize.width(), m_trackSize.height());
    const double capsule = track.height() / 2.0;
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, capsule, capsule);
    painter.save();
    // The clip keeps the border and the rounded fill inside the capsule, even when the fill is
    // narrower than its corner radius.
    painter.setClipPath(trackShape);
    painter.fillPath(trackShape, trackColour);
    QPainterPath border;
    // Inset by half the pen width, so the 1-pixel border lies fully inside the clip.
    border.addRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), capsule - 0.5, capsule - 0.5);
    painter.setPen(QPen(trackBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    // Example: at a level of 0.5 on a 120-pixel track, the fill is 60 pixels wide.
    const double fillWidth = std::clamp(m_shownLevel, 0.0, 1.0) * track.width();
    if (fillWidth > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(track.topLeft(), QSizeF(fillWidth, track.height())), capsule, capsule);
        painter.fillPath(fill, fillColour);
    }
    painter.restore();
}

#include "moc_UnifiedRecordingIndicatorView.cpp"
