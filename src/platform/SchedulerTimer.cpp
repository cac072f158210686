/*
 * Each start or stop bumps a shared counter. A scheduled run remembers the count it was made with
 * and does nothing if the count has changed or the counter is gone.
 */
#include "platform/SchedulerTimer.h"

#include "platform/Scheduler.h"

#include <algorithm>

SchedulerTimer::SchedulerTimer(Scheduler& scheduler, QObject* context, qint64 intervalMs, bool singleShot,
                               std::function<void()> onTimeout)
    : m_scheduler(scheduler)
    , m_context(context)
    , m_intervalMs(intervalMs)
    , m_singleShot(singleShot)
    , m_onTimeout(std::move(onTimeout))
{
}

void SchedulerTimer::start()
{
    const quint64 run = ++*m_runs;
    m_dueMs = m_scheduler.nowMs() + m_intervalMs;
    // The count is held weakly: a timer destroyed before its run leaves nothing to run.
    m_scheduler.callAfter(m_intervalMs, m_context, [this, run, runs = std::weak_ptr<quint64>(m_runs)] {
        const std::shared_ptr<quint64> current = runs.lock();
        if (!current || *current != run)
            return;
        // Stopping or restarting before the callback lets onTimeout start or stop the timer itself
        // and have that stand; a repeating timer's next interval counts from this run.
        if (m_singleShot)
            stop();
        else
            start();
        m_onTimeout();
    });
}

void SchedulerTimer::stop()
{
    ++*m_runs;
    m_dueMs = -1;
}

qint64 SchedulerTimer::remainingMs() const
{
    // Clamped at zero for a run that is due but not yet delivered.
    return isActive() ? std::max<qint64>(0, m_dueMs - m_scheduler.nowMs()) : -1;
}
