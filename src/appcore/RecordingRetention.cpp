/*
 * Turns the auto-delete switch and the retention days into the optional cutoff that the storage
 * manager's retention rule returns.
 */
#include "appcore/RecordingRetention.h"

#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

qint64 RecordingRetention::effectiveDays(const UserDefaults& defaults)
{
    const qint64 days = defaults.integerValue(QLatin1String(UserDefaultsKeys::recordingRetentionDays));
    // For example, a stored 0 or -5 gives 30 days, and a stored 7 gives 7.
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

LocalStorageManager::RetentionRule RecordingRetention::rule(const UserDefaults& defaults)
{
    // The lambda holds a reference to defaults, so each call reads the current settings.
    return [&defaults](const QDateTime& now) { return cutoff(defaults, now); };
}
