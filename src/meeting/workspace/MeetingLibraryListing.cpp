#include "meeting/workspace/MeetingLibraryListing.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

QString formatMeetingDuration(double seconds)
{
    qint64 total = 0;
    if (std::isfinite(seconds) && seconds > 0)
        total = seconds >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(std::trunc(seconds));
    if (total >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(total / 3600)
            .arg((total % 3600) / 60, 2, 10, QLatin1Char('0'))
            .arg(total % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(total / 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QList<MeetingSession> filteredMeetings(const QList<MeetingSession>& meetings, const QString& search)
{
    QList<MeetingSession> kept;
    for (const MeetingSession& meeting : meetings) {
        if (search.isEmpty()
            || (meeting.title + QLatin1Char(' ') + meeting.company + QLatin1Char(' ') + meeting.objective).contains(search, Qt::CaseInsensitive))
            kept.append(meeting);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const MeetingSession& a, const MeetingSession& b) { return a.updatedAt > b.updatedAt; });
    return kept;
}

QString meetingDetailLine(const MeetingSession& session, const QLocale& locale)
{
    QStringList parts;
    if (!session.company.isEmpty())
        parts << session.company;
    parts << QStringLiteral("Edited ") + locale.toString(session.updatedAt.toLocalTime(), QLocale::ShortFormat);
    parts << QString::number(session.documents.size()) + QStringLiteral(" files");
    parts << QStringLiteral("%1/%2 covered").arg(session.coveredTopics()).arg(session.topics.size());
    if (session.durationSeconds > 0)
        parts << formatMeetingDuration(session.durationSeconds);
    return parts.join(QStringLiteral(" \u00b7 "));
}
