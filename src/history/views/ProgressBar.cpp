/*
 * Draws a thin rounded track and animates its fill toward each new value. setProgress restarts a
 * QVariantAnimation from the value currently shown; each animation step stores the value in
 * m_shown and repaints.
 */
#include "history/views/ProgressBar.h"

#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

ProgressBar::ProgressBar(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setFixedHeight(6);
    m_animation->setDuration(moveMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toDouble();
        update();
    });
}

void ProgressBar::setProgress(double progress)
{
    // Adding 1 to both sides keeps qFuzzyCompare usable near zero. A repeated value leaves a
    // running animation alone.
    if (qFuzzyCompare(progress + 1, m_target + 1))
        return;
    m_target = progress;
    m_animation->stop();
    // The animation starts from the shown value, not the old target, so a value that arrives
    // mid-move carries on without a jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(progress);
    m_animation->start();
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    const Appearance appearance = KitPainter::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitPainter::fill(painter, KitPainter::rounded(QRectF(rect()), 4), LoftPalette::hairline().resolve(appearance));
    // The fill is clamped to the track. For example, 0.25 on a 200-wide bar fills 50, and 1.4
    // fills all 200.
    const double filled = std::clamp(m_shown, 0.0, 1.0) * width();
    if (filled > 0) {
        KitPainter::fill(painter, KitPainter::rounded(QRectF(0, 0, filled, height()), 4), LoftPalette::primaryText().resolve(appearance));
    }
}

#include "moc_ProgressBar.cpp"
