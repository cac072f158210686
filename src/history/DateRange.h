#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The date filter of the history page. The raw value is also the label of its menu item.
enum class DateRange { all, today, yesterday, lastWeek, lastMonth };

namespace DateRanges {

// Every case in menu order.
QList<DateRange> allCases();
QString rawValue(DateRange range);
std::optional<DateRange> fromRawValue(const QString& text);

// The interval of a range at the moment `now`, both ends included, in the local calendar and
// time zone: today from the start of the day; yesterday from its start to 23:59:59; the last 7 and
// 30 days as rolling windows ending now. `all` spans every representable date.
std::pair<QDateTime, QDateTime> dateInterval(DateRange range, const QDateTime& now);

} // namespace DateRanges
