/*
 * Maps the history page's date filters to and from their menu labels. It also turns each filter
 * into a closed interval of local date-times around a given moment.
 */
#include "history/DateRange.h"

#include <limits>

namespace DateRanges {

QList<DateRange> allCases()
{
    return {DateRange::all, DateRange::today, DateRange::yesterday, DateRange::lastWeek, DateRange::lastMonth};
}

QString rawValue(DateRange range)
{
    switch (range) {
    case DateRange::all:
        return QStringLiteral("All Time");
    case DateRange::today:
        return QStringLiteral("Today");
    case DateRange::yesterday:
        return QStringLiteral("Yesterday");
    case DateRange::lastWeek:
        return QStringLiteral("Last 7 Days");
    case DateRange::lastMonth:
        return QStringLiteral("Last 30 Days");
    }
    // Reached only when the range holds a value outside its five cases.
    return {};
}

std::optional<DateRange> fromRawValue(const QString& text)
{
    // A linear search over the five labels. The match is case-sensitive, so a label that differs
    // only in case gives no range.
    for (DateRange range : allCases()) {
        if (rawValue(range) == text)
            return range;
    }
    return std::nullopt;
}

std::pair<QDateTime, QDateTime> dateInterval(DateRange range, const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    switch (range) {
    case DateRange::today:
        return {local.date().startOfDay(), local};
    case DateRange::yesterday: {
        // Example: at 00:30 on the 10th the day is the 9th, and the interval runs from the 9th at
        // 00:00:00 to 23:59:59.
        const QDate day = local.addDays(-1).date();
        // The end of a day is its start plus one day minus one second.
        return {day.startOfDay(), day.addDays(1).startOfDay().addSecs(-1)};
    }
    case DateRange::lastWeek:
        return {local.addDays(-7), local};
    case DateRange::lastMonth:
        return {local.addDays(-30), local};
    case DateRange::all:
        break;
    }
    // Half of each qint64 extreme puts both ends far beyond any recorded date.
    return {QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2), QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max() / 2)};
}

} // namespace DateRanges
