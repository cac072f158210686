#pragma once

#include "platform/LibsecretSecretStore.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {

// The store's time-outs pass only when the test moves this clock on, and a question to the
// daemon waits for its answer however long a busy machine makes it take.
class ManualSecretStoreClock final : public LibsecretSecretStore::Clock {
public:
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, std::chrono::milliseconds timeout,
                 const std::function<bool()>& finished) override
    {
        const Waiter waiter{lock.mutex(), &changed};
        qint64 deadlineMs = 0;
        {
            std::lock_guard guard(m_mutex);
            deadlineMs = m_nowMs + qint64(timeout.count());
            m_waiters.push_back(waiter);
        }
        changed.wait(lock, [&] { return finished() || nowMs() >= deadlineMs; });
        std::lock_guard guard(m_mutex);
        m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), waiter));
        return finished();
    }
    std::chrono::milliseconds questionTimeout() const override { return std::chrono::milliseconds::max(); }

    // Moves the clock on and wakes every wait under way to look at it.
    void advance(std::chrono::milliseconds by)
    {
        std::vector<Waiter> waiters;
        {
            std::lock_guard guard(m_mutex);
            m_nowMs += qint64(by.count());
            waiters = m_waiters;
        }
        // Under each waiter's own lock, so that none misses the move between its look at the
        // clock and its wait.
        for (const Waiter& waiter : waiters) {
            std::lock_guard guard(*waiter.mutex);
            waiter.changed->notify_all();
        }
    }
    // How many calls wait on the clock now.
    int waiting() const
    {
        std::lock_guard guard(m_mutex);
        return int(m_waiters.size());
    }

private:
    struct Waiter {
        std::mutex* mutex;
        std::condition_variable* changed;
        bool operator==(const Waiter&) const = default;
    };
    qint64 nowMs() const
    {
        std::lock_guard guard(m_mutex);
        return m_nowMs;
    }

    mutable std::mutex m_mutex;
    qint64 m_nowMs = 0;
    std::vector<Waiter> m_waiters;
};

// A store of the desktop session's key-ring whose time-outs never pass: a key-ring daemon made
// slow by a busy machine is waited for.
inline std::unique_ptr<LibsecretSecretStore> unhurriedSecretStore(const QString& service)
{
    return std::make_unique<LibsecretSecretStore>(service, LibsecretSecretStore::defaultTimeout, QString(),
                                                  std::make_shared<ManualSecretStoreClock>());
}

} // namespace testsupport
