/*
 * Draws the spinner from two values, the rotation angle and the pulse scale. Each value is fed by
 * an endlessly looping QVariantAnimation whose valueChanged stores it and schedules a repaint.
 * showEvent starts both animations; hideEvent stops them and resets the angle to 0 and the scale
 * to 1, so each showing begins at rest. paintEvent draws a fixed faint ring, then rotates and
 * scales the painter about the centre before drawing the gradient arc.
 */
#include "settings/providers/views/AILoadingSpinner.h"

#include "ui/NamedColor.h"
#include "ui/kit/KitPainter.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

AILoadingSpinner::AILoadingSpinner(qreal size, qreal lineWidth, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_lineWidth(lineWidth)
    , m_rotation(new QVariantAnimation(this))
    , m_pulse(new QVariantAnimation(this))
{
    // The side is rounded up and fixed: a size of 12.0 gives 12x12, and 12.5 gives 13x13.
    setFixedSize(sizeHint());
    // Clicks pass through to the button beneath the spinner.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    m_rotation->setStartValue(0.0);
    m_rotation->setEndValue(360.0);
    m_rotation->setDuration(1200);
    m_rotation->setEasingCurve(QEasingCurve::Linear);
    // A loop count of -1 repeats until stop() is called.
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_rotationAngle = value.toReal();
        update();
    });

    // Shrinks and grows back: one reversing cycle of 1.5 s each way.
    m_pulse->setDuration(3000);
    m_pulse->setStartValue(1.0);
    // Keyframe at the midpoint, so the scale goes from 1.0 down to 0.9 and back to 1.0 within one
    // 3-second cycle.
    m_pulse->setKeyValueAt(0.5, 0.9);
    m_pulse->setEndValue(1.0);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pulseScale = value.toReal();
        update();
    });
}

QSize AILoadingSpinner::sizeHint() const
{
    const int side = qCeil(m_size);
    return QSize(side, side);
}

void AILoadingSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_rotation->start();
    m_pulse->start();
}

void AILoadingSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_rotation->stop();
    m_pulse->stop();
    m_rotationAngle = 0;
    m_pulseScale = 1.0;
}

void AILoadingSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // The radius is inset by half the line width, so the stroke, which is centred on its path,
    // stays inside the widget: size 12 and width 1.5 give a radius of 5.25.
    const qreal radius = (m_size - m_lineWidth) / 2.0;
    const QRectF circle(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);

    QColor ring(255, 255, 255);
    // 20% white whatever the appearance.
    ring.setAlphaF(0.2);
    painter.setPen(QPen(ring, m_lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);

    const QColor accent = NamedColor::accent().resolve(KitPainter::appearance(this));
    QColor faint = accent;
    // The faint ends keep the accent's own alpha, scaled by 0.3.
    faint.setAlphaF(accent.alphaF() * 0.3);
    // The painter is moved to the centre, transformed, and moved back, so rotation and scaling
    // happen about the centre rather than the top-left corner.
    painter.translate(centre);
    painter.rotate(m_rotationAngle);
    painter.scale(m_pulseScale, m_pulseScale);
    painter.translate(-centre);
    // The gradient runs clockwise from the arc's start; Qt's conical gradient runs the other way.
    QConicalGradient gradient(centre, 0);
    gradient.setColorAt(0.0, faint);
    gradient.setColorAt(1.0 / 3.0, accent);
    gradient.setColorAt(2.0 / 3.0, accent);
    gradient.setColorAt(1.0, faint);
    painter.setPen(QPen(QBrush(gradient), m_lineWidth, Qt::SolidLine, Qt::RoundCap));
    // From the right-hand point, three quarters of the way round, clockwise.
    painter.drawArc(circle, 0, -270 * 16);
}

#include "moc_AILoadingSpinner.cpp"
