#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// The thin strip between two columns of the Meeting tab. It reports every horizontal pointer
// movement of a drag, as a signed distance in pixels since the previous event (positive to the
// right), to its action, and knows nothing about widths. Screen readers adjust it in steps of 20
// (times its direction); the keyboard's Left and Right keys do the same when it has focus.
class MeetingResizeHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripWidth = 10;
    static constexpr double accessibilityStep = 20;

    MeetingResizeHandle(const QString& label, double accessibilityDirection, std::function<void(double)> onResize,
                        QWidget* parent = nullptr);

    QString label() const { return m_label; }
    double accessibilityDirection() const { return m_direction; }
    bool isHovering() const { return m_hovering; }
    bool isDragging() const { return m_previousWindowX.has_value(); }
    // An accessibility increment (a movement of 20 × direction) or decrement.
    void increment();
    void decrement();

    QSize sizeHint() const override { return QSize(stripWidth, 40); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_label;
    double m_direction;
    std::function<void(double)> m_onResize;
    bool m_hovering = false;
    // The pointer's x in window coordinates at the last press or drag event; none between drags.
    std::optional<double> m_previousWindowX;
};
