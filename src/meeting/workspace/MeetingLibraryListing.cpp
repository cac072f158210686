/*
 * Builds the texts of the meetings page and chooses which meetings a search keeps, by a
 * case-insensitive substring test over title, company and objective, ordered newest first.
 */
#include "meeting/workspace/MeetingLibraryListing.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

QString formatMeetingDuration(double seconds)
{
    qint64 total = 0;
    // Non-finite, zero or negative input stays 0; inputs at or above qint64's maximum are clamped
    // before the cast. Example: 3725.9 truncates to 3725, giving 1:02:05; 59.9 gives 00:59.
    if (std::isfinite(seconds) && seconds > 0)
        total = seconds >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(std::trunc(seconds));
    if (total >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(total / 3600)
            .arg((total % 3600) / 60, 2, 10, QLatin1Char('0'))
            .arg(total % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QList<int> filteredMeetingRows(const QList<MeetingSession>& meetings, const QString& search)
{
    QList<int> kept;
    kept.reserve(meetings.size());
    QString joined;
    for (int i = 0; i < meetings.size(); ++i) {
        const MeetingSession& meeting = meetings.at(i);
        if (!search.isEmpty()) {
            // One buffer reused for every meeting; the spaces keep the end of one field from
            // running into the start of the next and forming a match neither field holds.
            joined.clear();
            joined.append(meeting.title).append(QLatin1Char(' ')).append(meeting.company).append(QLatin1Char(' ')).append(meeting.objective);
            if (!joined.contains(search, Qt::CaseInsensitive))
                continue;
        }
        kept.append(i);
    }
    // stable_sort keeps the library order among equal updatedAt values; the > comparison puts
    // later times first.
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) { return meetings.at(a).updatedAt > meetings.at(b).updatedAt; });
    return kept;
}

QList<MeetingSession> filteredMeetings(const QList<MeetingSession>& meetings, const QString& search)
{
    QList<MeetingSession> kept;
    for (int index : filteredMeetingRows(meetings, search))
        kept.append(meetings.at(index));
    return kept;
}

QString meetingDetailLine(const MeetingSession& session, const QLocale& locale)
{
    QStringList parts;
    if (!session.company.isEmpty())
        parts << session.company;
    parts << QStringLiteral("Edited ") + locale.toString(session.updatedAt.toLocalTime(), QLocale::ShortFormat);
    const qsizetype files = session.documents.size();
    // Only exactly one file takes the singular; zero reads "0 files".
    parts << QString::number(files) + (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
    parts << QStringLiteral("%1/%2 covered").arg(session.coveredTopics()).arg(session.topics.size());
    if (session.durationSeconds > 0)
        parts << formatMeetingDuration(session.durationSeconds);
    return parts.join(QStringLiteral(" \u00b7 "));
}
