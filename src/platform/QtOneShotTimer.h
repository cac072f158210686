#pragma once

#include "platform/OneShotTimer.h"

#include <QTimer>

// The OneShotTimer of the running application, over a single-shot QTimer of the calling thread.
class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer();

    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override;
    void stop() override;
    bool isActive() const override;
    std::chrono::milliseconds interval() const override;

private:
    QTimer m_timer;
    std::function<void()> m_onTimeout;
};
