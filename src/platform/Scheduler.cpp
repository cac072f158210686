/*
 * Measures time on the steady clock from the scheduler's construction and waits with Qt's precise
 * single-shot timers.
 */
#include "platform/Scheduler.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <chrono>

namespace {

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SystemScheduler::SystemScheduler()
    : m_originMs(monotonicMs())
{
}

qint64 SystemScheduler::nowMs() const
{
    return monotonicMs() - m_originMs;
}

void SystemScheduler::callAfter(qint64 delayMs, QObject* context, std::function<void()> action)
{
    const auto delay = std::chrono::milliseconds(std::max<qint64>(0, delayMs));
    // With a context the timer is tied to it and dropped if the context is destroyed first;
    // without one the action always runs.
    if (context)
        QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(action));
    else
        QTimer::singleShot(delay, Qt::PreciseTimer, std::move(action));
}
