#pragma once

#include <QDateTime>

// Dates as REAL seconds since 1 January 1970 UTC, kept to the millisecond.
class EpochSeconds {
public:
    static double fromDate(const QDateTime& time);
    // Seconds beyond the years 0 to 9999 give an invalid date.
    static QDateTime toDate(double seconds);
};
