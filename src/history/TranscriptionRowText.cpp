/*
 * Builds the texts of one history row: a locale-aware date without year or seconds, a word-count
 * line, and the recording's size read from disk, which detailLine appends only when one is found.
 */
#include "history/TranscriptionRowText.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace TranscriptionRowText {

QString dateText(const QDateTime& createdAt, const QLocale& locale)
{
    // The locale's short time format decides between 24-hour and AM/PM; seconds are dropped.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Removes the seconds field and its separator, so "h:mm:ss AP" becomes "h:mm AP"; trimmed()
    // below drops any space left at the ends.
    timeFormat.remove(seconds);
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    // "M/d/yy" gives "MMM d". A letter missing from the format gives -1 and so counts as coming
    // first.
    const bool monthFirst = shortDate.indexOf(QLatin1Char('M')) < shortDate.indexOf(QLatin1Char('d'));
    const QString dateFormat = monthFirst ? QStringLiteral("MMM d") : QStringLiteral("d MMM");
    return locale.toString(createdAt.toLocalTime(), dateFormat + QStringLiteral(", ") + timeFormat.trimmed());
}

QString detailLine(const LocalTranscription& entry, std::optional<qint64> audioFileSize, const QLocale& locale)
{
    QString line = QString::number(entry.wordCount()) + QStringLiteral(" words");
    // The size is shown in SI units with one decimal, so 1,500,000 bytes reads "1.5 MB".
    if (audioFileSize)
        line += QStringLiteral(" · ") + locale.formattedDataSize(*audioFileSize, 1, QLocale::DataSizeSIFormat);
    return line;
}

std::optional<qint64> audioFileSize(const LocalTranscription& entry)
{
    if (!entry.audioFileURL || entry.audioFileURL->isEmpty())
        return std::nullopt;
    const QFileInfo info(*entry.audioFileURL);
    // A directory or a missing file gives no size, not zero.
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return info.size();
}

} // namespace TranscriptionRowText
