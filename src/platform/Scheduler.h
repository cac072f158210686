#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>

// Where a service reads monotonic time and waits. Services that pause or poll take one in their
// constructor; the application passes the system scheduler, tests a manual one that they move on
// by hand, so no test waits for real time.
//
// Main thread only.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Milliseconds on a monotonic clock with an arbitrary origin.
    virtual qint64 nowMs() const = 0;

    // Runs `action` once, `delayMs` from now, on the main thread. Nothing runs when `context` has
    // been destroyed by then.
    virtual void callAfter(qint64 delayMs, QObject* context, std::function<void()> action) = 0;

    // `co_await scheduler.pause(ms, this)` resumes the coroutine after `ms`. When `context` is
    // destroyed first, the coroutine is never resumed (and its frame stays allocated), so a
    // context must outlive the coroutines that pause on it or end them first.
    auto pause(qint64 delayMs, QObject* context)
    {
        struct Awaiter {
            Scheduler& scheduler;
            qint64 delayMs;
            QPointer<QObject> context;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle)
            {
                scheduler.callAfter(delayMs, context, [handle] { handle.resume(); });
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this, delayMs, context};
    }
};

// The real clock and Qt's timers.
class SystemScheduler final : public Scheduler {
public:
    SystemScheduler();
    qint64 nowMs() const override;
    void callAfter(qint64 delayMs, QObject* context, std::function<void()> action) override;

private:
    qint64 m_originMs;
};
