#pragma once

#include "platform/OneShotTimer.h"

// A OneShotTimer that fires only when the test moves its time on.
class ManualOneShotTimer final : public OneShotTimer {
public:
    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override
    {
        m_interval = interval;
        m_remaining = interval;
        m_onTimeout = std::move(onTimeout);
        m_active = true;
        ++m_starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    std::chrono::milliseconds interval() const override { return m_interval; }

    // Moves time on; the timer fires once when its interval has passed.
    void advance(std::chrono::milliseconds by)
    {
        if (!m_active)
            return;
        m_remaining -= by;
        if (m_remaining > std::chrono::milliseconds::zero())
            return;
        m_active = false;
        if (m_onTimeout)
            m_onTimeout();
    }
    int starts() const { return m_starts; }

private:
    std::chrono::milliseconds m_interval{0};
    std::chrono::milliseconds m_remaining{0};
    std::function<void()> m_onTimeout;
    bool m_active = false;
    int m_starts = 0;
};
