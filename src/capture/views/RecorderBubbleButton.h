#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// The round stop or cancel button in the recording indicator's bubble: a white ring with a
// rounded square (stop) or a cross (cancel). It grows to 1.12 while hovered, shrinks to 0.94 while
// pressed, and the cross turns a quarter while hovered; a disabled button is drawn faded and never
// reacts to the pointer.
class RecorderBubbleButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { stop, cancel };

    static constexpr int defaultDiameter = 28;

    RecorderBubbleButton(Kind kind, QWidget* parent = nullptr, int diameter = defaultDiameter);

    Kind kind() const { return m_kind; }
    bool isHovering() const { return m_isHovering; }
    bool isPressed() const { return m_isPressed; }
    // The scale and turn (degrees) the button is heading for.
    double targetScale() const;
    double targetRotation() const;
    // Opacity the bubble gives its buttons while it opens and closes.
    void setBubbleOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void setHovering(bool hovering);
    void setPressed(bool pressed);
    void animateTo(QVariantAnimation* animation, double target, int durationMs);

    Kind m_kind;
    int m_diameter;
    bool m_isHovering = false;
    bool m_isPressed = false;
    double m_scale = 1.0;
    double m_rotation = 0.0;
    double m_bubbleOpacity = 1.0;
    QVariantAnimation* m_scaleAnimation;
    QVariantAnimation* m_rotationAnimation;
};
