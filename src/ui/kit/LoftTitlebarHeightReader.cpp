/*
 * Measures how far this zero-height widget sits below the top of its top-level window and passes
 * that distance to the m_onChange callback. The constructor and ParentChange events run
 * observeWindow(), which moves the event filter from the old window to the new one. Resizes and
 * layout requests of the window, and this widget's own moves and shows, run measure(). measure()
 * filters the height against m_lastReported and delivers it through a zero-delay timer.
 */
#include "ui/kit/LoftTitlebarHeightReader.h"

#include <QEvent>
#include <QTimer>

#include <cmath>

LoftTitlebarHeightReader::LoftTitlebarHeightReader(OnChange onChange, QWidget* parent)
    : QWidget(parent)
    , m_onChange(std::move(onChange))
{
    setFixedHeight(0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    observeWindow();
}

void LoftTitlebarHeightReader::setOnChange(OnChange onChange)
{
    m_onChange = std::move(onChange);
    measure();
}

qreal LoftTitlebarHeightReader::bandHeight() const
{
    if (!m_window || m_window == this)
        return 0;
    // The widget's origin mapped into window coordinates; its y is the band height, e.g. a reader
    // laid out 52 px below the window's top gives 52.
    return mapTo(m_window, QPoint(0, 0)).y();
}

void LoftTitlebarHeightReader::measure()
{
    if (!m_window)
        return;
    const qreal height = bandHeight();
    if (!(height > 0))
        return;
    // m_lastReported starts at -1, so the first positive height always passes; 40.3 after 40.0 is
    // dropped.
    if (!(std::abs(height - m_lastReported) > 0.5))
        return;
    // Recorded before the deferred call runs, so a second measure() in the same turn with the same
    // height queues nothing.
    m_lastReported = height;
    // The timer is owned by this widget and the lambda rechecks the QPointer before calling back.
    QPointer<LoftTitlebarHeightReader> self(this);
    QTimer::singleShot(0, this, [self, height] {
        if (self && self->m_onChange)
            self->m_onChange(height);
    });
}

void LoftTitlebarHeightReader::observeWindow()
{
    QWidget* window = this->window();
    // A reader with no parent is its own window; that case is treated as no window.
    if (window == this)
        window = nullptr;
    if (window == m_window)
        return;
    // Only one window is filtered at a time, so the old one stops feeding resize events here.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    measure();
}

bool LoftTitlebarHeightReader::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        observeWindow();
        break;
    case QEvent::Move:
    case QEvent::Show:
        measure();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LoftTitlebarHeightReader::eventFilter(QObject* watched, QEvent* event)
{
    // Only the observed window's resizes and layout requests trigger a measurement; every event
    // still goes on to the base filter.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        measure();
    return QWidget::eventFilter(watched, event);
}

#include "moc_LoftTitlebarHeightReader.cpp"
