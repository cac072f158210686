#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// Reports the height of the band at the top of its window above the content area: the reader is
// an invisible zero-height widget placed where the content area begins (below a toolbar), so the
// band is its distance from the top of the window. It measures when it enters a window, when that
// window is resized, when it moves, and on update(); a height is reported only when it is above 0
// and differs from the last reported one by more than half a pixel. Reports arrive one turn of
// the event loop after the measurement that triggers them; one for a reader destroyed meanwhile
// is dropped.
class LoftTitlebarHeightReader : public QWidget {
    Q_OBJECT
public:
    using OnChange = std::function<void(qreal)>;

    explicit LoftTitlebarHeightReader(OnChange onChange, QWidget* parent = nullptr);

    // Replaces the closure and measures again.
    void setOnChange(OnChange onChange);
    qreal lastReported() const { return m_lastReported; }
    // The window observed now (none outside a window).
    QWidget* observedWindow() const { return m_window; }

    // The height of the band in the current window, or 0 without one.
    qreal bandHeight() const;
    void measure();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void observeWindow();

    OnChange m_onChange;
    qreal m_lastReported = -1;
    QPointer<QWidget> m_window;
};
