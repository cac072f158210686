#include "platform/EpochSeconds.h"

#include <cmath>

double EpochSeconds::fromDate(const QDateTime& time)
{
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime EpochSeconds::toDate(double seconds)
{
    // About 10,000 years either way of 1970; also keeps the conversion to milliseconds in range.
    constexpr double limit = 315537897600.0;
    if (!(std::fabs(seconds) <= limit))
        return {};
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}
