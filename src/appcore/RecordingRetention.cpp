#include "appcore/RecordingRetention.h"

#include "platform/UserDefaults.h"
#include "settings/UserDefaultsKeys.h"

#include <QDir>
#include <QFileInfo>

qint64 RecordingRetention::effectiveDays(const UserDefaults& defaults)
{
    const qint64 days = defaults.integerValue(QLatin1String(UserDefaultsKeys::recordingRetentionDays));
    return days < 1 ? defaultDays : days;
}

std::optional<QDateTime> RecordingRetention::cutoff(const UserDefaults& defaults, const QDateTime& now)
{
    if (!defaults.boolValue(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings)))
        return std::nullopt;
    const QDateTime cutoff = now.addDays(-effectiveDays(defaults));
    if (!cutoff.isValid())
        return std::nullopt;
    return cutoff;
}

int RecordingRetention::deleteRecordings(const QString& folder, const QDateTime& cutoff)
{
    const QDir directory(folder);
    if (!directory.exists())
        return 0;
    // Links are judged and removed as links, never followed.
    const QFileInfoList entries = directory.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    int removed = 0;
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        const QDateTime created = entry.birthTime();
        if (!created.isValid() || created >= cutoff)
            continue;
        bool ok = false;
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(entry.filePath()).removeRecursively();
        else
            ok = QFile::remove(entry.filePath());
        if (ok)
            ++removed;
    }
    return removed;
}
