#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class Scheduler;

// A timer on a Scheduler that can be stopped and started again as a QTimer can, for a class whose
// time-outs a test steers: the application gives it the system scheduler, a test a manual one that
// it moves on by hand. While active it runs `onTimeout` once an interval has passed since the
// start, and again every interval after unless it is single-shot. Nothing runs once `context` or
// the timer itself is gone. Main thread only.
class SchedulerTimer {
public:
    SchedulerTimer(Scheduler& scheduler, QObject* context, qint64 intervalMs, bool singleShot, std::function<void()> onTimeout);
    SchedulerTimer(const SchedulerTimer&) = delete;
    SchedulerTimer& operator=(const SchedulerTimer&) = delete;

    // Starts the interval from now, dropping the run that was due.
    void start();
    void stop();
    bool isActive() const { return m_dueMs >= 0; }
    // Until the next run; -1 while stopped.
    qint64 remainingMs() const;
    qint64 intervalMs() const { return m_intervalMs; }

private:
    Scheduler& m_scheduler;
    QPointer<QObject> m_context;
    qint64 m_intervalMs;
    bool m_singleShot;
    std::function<void()> m_onTimeout;
    qint64 m_dueMs = -1;
    // Counts the starts and stops: a scheduled run that finds another count was dropped.
    std::shared_ptr<quint64> m_runs = std::make_shared<quint64>(0);
};
