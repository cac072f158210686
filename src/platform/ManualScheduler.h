#pragma once

#include "platform/Scheduler.h"

#include <vector>

// A scheduler whose time stands still until the test moves it. advance() runs every due action
// in time order (actions scheduled for the same moment in the order they were scheduled), and
// delivers the events already posted to the main thread before each action and at the end, so
// that work a service queues on the main thread runs where it would in real time.
class ManualScheduler final : public Scheduler {
public:
    qint64 nowMs() const override { return m_nowMs; }
    void callAfter(qint64 delayMs, QObject* context, std::function<void()> action) override;

    // Moves time on by `ms`, running what falls due on the way.
    void advance(qint64 ms);
    // Delivers posted events and runs the actions due now.
    void settle() { advance(0); }
    // Actions waiting, due or not.
    std::size_t pendingCount() const;

private:
    struct Entry {
        qint64 dueMs;
        quint64 order;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> action;
    };

    qint64 m_nowMs = 0;
    quint64 m_nextOrder = 0;
    std::vector<Entry> m_entries;
};
