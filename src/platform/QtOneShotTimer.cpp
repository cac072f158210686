/*
 * Forwards each call to a single-shot QTimer, whose timeout runs the callback stored by the last
 * start().
 */
#include "platform/QtOneShotTimer.h"

QtOneShotTimer::QtOneShotTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_onTimeout)
            m_onTimeout();
    });
}

void QtOneShotTimer::start(std::chrono::milliseconds interval, std::function<void()> onTimeout)
{
    // The callback is replaced before the restart, so a pending timeout runs only the new one.
    m_onTimeout = std::move(onTimeout);
    m_timer.start(interval);
}

void QtOneShotTimer::stop()
{
    m_timer.stop();
}

bool QtOneShotTimer::isActive() const
{
    return m_timer.isActive();
}

std::chrono::milliseconds QtOneShotTimer::interval() const
{
    return m_timer.intervalAsDuration();
}
