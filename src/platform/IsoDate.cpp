/*
 * Writes dates as whole UTC seconds ending in Z, and reads ISO 8601 or the SQLite timestamp form
 * back, always returning UTC.
 */
#include "platform/IsoDate.h"

#include <QRegularExpression>
#include <QTimeZone>

QString IsoDate::format(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

std::optional<QDateTime> IsoDate::parse(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // Index 10 exists because the pattern matched; a space there instead of T marks the SQLite
    // form.
    const bool sqliteForm = text.trimmed().at(10) == QLatin1Char(' ');
    const QString zone = match.captured(8);
    // ISO 8601 texts must carry their zone; the SQLite form is UTC by definition.
    if (zone.isEmpty() && !sqliteForm)
        return std::nullopt;

    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    int millis = 0;
    if (!match.captured(7).isEmpty())
        millis = match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), millis);
    // Rejects values such as 2023-02-30 or hour 25, which the pattern lets through.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (!zone.isEmpty() && zone != QStringLiteral("Z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        // An offset of "+05:30" or "+0530" gives 5*3600 + 30*60 = 19800 seconds, and a leading "-"
        // negates it.
        offsetSeconds = (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60)
            * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    QDateTime result(date, time, QTimeZone(offsetSeconds));
    if (!result.isValid())
        return std::nullopt;
    return result.toUTC();
}
