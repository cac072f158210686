#pragma once

#include <chrono>
#include <functional>

// A timer that fires once after an interval. Services take one in their constructor so that a
// test can move time on without waiting for it.
class OneShotTimer {
public:
    virtual ~OneShotTimer();

    // (Re)starts the timer; `onTimeout` runs on the owner's thread when the interval has passed.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The interval of the last start.
    virtual std::chrono::milliseconds interval() const = 0;
};
