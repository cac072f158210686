/*
 * Two QVariantAnimations drive m_scale and m_rotation. Hover and press changes compute new targets
 * and animate from the values on screen, and paintEvent draws the ring and symbol around the
 * widget's centre using both. The clickable area is the widget's inscribed circle, not its square.
 */
#include "capture/views/RecorderBubbleButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
// Stroke width of the ring; paintEvent keeps the stroke inside the diameter.
constexpr double ringWidth = 2.4;
// Multiplies the bubble's opacity while the button is disabled.
constexpr double disabledOpacity = 0.45;
// Springs of the design, approximated by an overshooting curve of similar length.
constexpr int hoverAnimationMs = 280;
constexpr int pressAnimationMs = 200;
} // namespace

RecorderBubbleButton::RecorderBubbleButton(Kind kind, QWidget* parent, int diameter)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_diameter(diameter)
    , m_scaleAnimation(new QVariantAnimation(this))
    , m_rotationAnimation(new QVariantAnimation(this))
{
    // Leaves room for the hover growth. With the default 28, the widget is 36 wide and the 1.12
    // ring reaches 31.36.
    setFixedSize(diameter + 8, diameter + 8);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setObjectName(kind == Kind::stop ? QStringLiteral("recordingIndicator.stopButton")
                                     : QStringLiteral("recordingIndicator.cancelButton"));
    setAccessibleName(kind == Kind::stop ? QStringLiteral("Stop recording") : QStringLiteral("Cancel recording"));
    // OutBack overshoots its target and settles back, so a hover briefly passes 1.12.
    for (QVariantAnimation* animation : {m_scaleAnimation, m_rotationAnimation})
        animation->setEasingCurve(QEasingCurve::OutBack);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        update();
    });
    connect(m_rotationAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_rotation = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { setPressed(true); });
    connect(this, &QAbstractButton::released, this, [this] { setPressed(false); });
}

double RecorderBubbleButton::targetScale() const
{
    // Pressing wins over hovering: a hovered, pressed button heads for 0.94.
    if (m_isPressed)
        return 0.94;
    return m_isHovering ? 1.12 : 1.0;
}

double RecorderBubbleButton::targetRotation() const
{
    return (m_kind == Kind::cancel && m_isHovering) ? 90.0 : 0.0;
}

void RecorderBubbleButton::setBubbleOpacity(double opacity)
{
    m_bubbleOpacity = opacity;
    update();
}

void RecorderBubbleButton::setHovering(bool hovering)
{
    // A disabled button never counts as hovered. A hover change restarts both animations for 280
    // ms.
    hovering = hovering && isEnabled();
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    animateTo(m_scaleAnimation, targetScale(), hoverAnimationMs);
    animateTo(m_rotationAnimation, targetRotation(), hoverAnimationMs);
}

void RecorderBubbleButton::setPressed(bool pressed)
{
    if (m_isPressed == pressed)
        return;
    m_isPressed = pressed;
    // Only the scale reacts to a press; the cross keeps its turn.
    animateTo(m_scaleAnimation, targetScale(), pressAnimationMs);
}

void RecorderBubbleButton::animateTo(QVariantAnimation* animation, double target, int durationMs)
{
    // Starting from the value on screen lets an interrupted animation carry on without a jump.
    const double current = animation == m_scaleAnimation ? m_scale : m_rotation;
    animation->stop();
    animation->setDuration(durationMs);
    animation->setStartValue(current);
    animation->setEndValue(target);
    animation->start();
}

void RecorderBubbleButton::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void RecorderBubbleButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void RecorderBubbleButton::changeEvent(QEvent* event)
{
    // Hover is dropped the moment the button is disabled. Enabling it again does not restore hover
    // until the pointer next enters.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setHovering(false);
    QAbstractButton::changeEvent(event);
}

bool RecorderBubbleButton::hitButton(const QPoint& position) const
{
    const QPointF centre = QRectF(rect()).center();
    const double radius = width() / 2.0;
    const QPointF offset = QPointF(position) - centre;
    // Compares squared distances with the half width. Example: at the corner (0, 0) of a 36-pixel
    // widget, the offset (-18, -18) gives 648 > 324, a miss.
    return offset.x() * offset.x() + offset.y() * offset.y() <= radius * radius;
}

void RecorderBubbleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_bubbleOpacity * (isEnabled() ? 1.0 : disabledOpacity));
    // With the origin at the centre, the scale grows and shrinks the drawing around the middle.
    painter.translate(QRectF(rect()).center());
    painter.scale(m_scale, m_scale);

    // The ring: a circle of the diameter whose stroke lies inside it.
    const double ringRadius = m_diameter / 2.0 - ringWidth / 2.0;
    painter.setPen(QPen(Qt::white, ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(0, 0), ringRadius, ringRadius);

    if (m_kind == Kind::stop) {
        QPainterPath square;
        // A 12 by 12 square centred on the origin, so it scales with the ring.
        square.addRoundedRect(QRectF(-6, -6, 12, 12), 2.5, 2.5);
        painter.fillPath(square, Qt::white);
        return;
    }
    // The cross, at the size of a 13-point bold glyph.
    painter.rotate(m_rotation);
    QPen cross(Qt::white, 2.2);
    cross.setCapStyle(Qt::RoundCap);
    painter.setPen(cross);
    constexpr double arm = 4.6;
    painter.drawLine(QPointF(-arm, -arm), QPointF(arm, arm));
    painter.drawLine(QPointF(-arm, arm), QPointF(arm, -arm));
}

#include "moc_RecorderBubbleButton.cpp"
