/*
 * Keeps scheduled actions in an unsorted list; advance() repeatedly picks the earliest due one
 * (ties broken by scheduling order), moves the clock to it and runs it, delivering posted events
 * before each pick.
 */
#include "platform/ManualScheduler.h"

#include <QCoreApplication>

#include <algorithm>

void ManualScheduler::callAfter(qint64 delayMs, QObject* context, std::function<void()> action)
{
    // A negative delay counts as due now; the order counter keeps equal due times in the order
    // they were scheduled.
    m_entries.push_back({m_nowMs + std::max<qint64>(0, delayMs), m_nextOrder++, context, context != nullptr, std::move(action)});
}

std::size_t ManualScheduler::pendingCount() const
{
    return m_entries.size();
}

void ManualScheduler::advance(qint64 ms)
{
    const qint64 target = m_nowMs + std::max<qint64>(0, ms);
    for (;;) {
        QCoreApplication::sendPostedEvents();
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
        });
        if (next == m_entries.end() || next->dueMs > target)
            break;
        // The entry is taken out before it runs, so an action that schedules more can grow the
        // vector without disturbing this one.
        Entry entry = std::move(*next);
        m_entries.erase(next);
        m_nowMs = std::max(m_nowMs, entry.dueMs);
        if (entry.hasContext && !entry.context)
            continue;
        entry.action();
    }
    m_nowMs = target;
    QCoreApplication::sendPostedEvents();
}
