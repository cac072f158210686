/*
 * Draws an indeterminate spinner of twelve spokes whose bright spoke steps round the circle. A
 * looping one-second animation counts from 0 to 12. The value, taken modulo the spoke count,
 * becomes m_step, and each change of step repaints. showEvent starts the animation and hideEvent
 * stops it, so isSpinning follows visibility.
 */
#include "settings/views/ProgressSpinner.h"

#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int spokes = 12;

} // namespace

ProgressSpinner::ProgressSpinner(int diameter, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_animation(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0);
    m_animation->setEndValue(spokes);
    m_animation->setDuration(1000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The animation ends on 12, which wraps to step 0. Repainting only when the step changes
        // limits the spinner to twelve repaints a second, however often valueChanged fires.
        const int step = value.toInt() % spokes;
        if (step != m_step) {
            m_step = step;
            update();
        }
    });
}

bool ProgressSpinner::isSpinning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = LoftPalette::secondaryText().resolve(KitPainter::appearance(this));
    const qreal radius = m_diameter / 2.0;
    // The pen is a tenth of the diameter but never thinner than 1.5, so a 20-pixel spinner draws
    // 2-pixel spokes.
    const qreal width = qMax(1.5, m_diameter / 10.0);
    painter.translate(radius, radius);
    for (int i = 0; i < spokes; ++i) {
        // The spoke of the current step is the brightest; the ones behind it fade out.
        const int age = (m_step - i + spokes) % spokes;
        QColor spoke = color;
        // Age 0 keeps the full alpha and age 11 keeps a quarter of it. For example, age 5 gives 1
        // - 0.75 * 5 / 11, about 0.66.
        spoke.setAlphaF(color.alphaF() * (1.0 - 0.75 * age / (spokes - 1)));
        QPen pen(spoke, width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / spokes);
        // Each spoke runs from half the radius out to the edge. The outer end is inset by half the
        // pen width so the round cap stays inside the widget.
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius + width / 2));
        painter.restore();
    }
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

#include "moc_ProgressSpinner.cpp"
