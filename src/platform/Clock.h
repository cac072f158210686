#pragma once

#include <QDateTime>

#include <functional>

// Where a store reads "now". Stores take one in their constructor so that tests can move time on
// without waiting for it.
using Clock = std::function<QDateTime()>;

// The wall clock.
Clock systemClock();
