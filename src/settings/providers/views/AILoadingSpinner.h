#pragma once

#include <QWidget>

class QVariantAnimation;

// The turning, gently pulsing arc that shows a language-model request under way: a faint white
// ring and, over it, three quarters of the circle in the accent colour (fading at both ends),
// turning once every 1.2 seconds while it shrinks to 0.9 of its size and grows back every
// 3 seconds. Both start afresh each time the spinner is shown.
class AILoadingSpinner : public QWidget {
    Q_OBJECT
public:
    AILoadingSpinner(qreal size, qreal lineWidth, QWidget* parent = nullptr);

    qreal rotationAngle() const { return m_rotationAngle; }
    qreal pulseScale() const { return m_pulseScale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_size;
    qreal m_lineWidth;
    qreal m_rotationAngle = 0;
    qreal m_pulseScale = 1.0;
    QVariantAnimation* m_rotation;
    QVariantAnimation* m_pulse;
};
