/*
 * Reads and writes the two retention user defaults and turns them into a cut-off moment for the
 * clean-up at launch, which then runs on a worker thread.
 */
#include "settings/pages/RecordingRetention.h"

#include "platform/UserDefaults.h"
#include "settings/UserDefaultsKeys.h"

#include <QtConcurrent/QtConcurrentRun>

RecordingRetention::RecordingRetention(UserDefaults& defaults)
    : m_defaults(defaults)
{
}

QList<int> RecordingRetention::options()
{
    // Contains defaultDays, so the fallback period is always one of the choices.
    return {7, 14, 30, 90};
}

bool RecordingRetention::autoDeleteEnabled() const
{
    return m_defaults.boolValue(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings));
}

void RecordingRetention::setAutoDeleteEnabled(bool enabled)
{
    m_defaults.setBool(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings), enabled);
}

qint64 RecordingRetention::storedDays() const
{
    return m_defaults.integerValue(QLatin1String(UserDefaultsKeys::recordingRetentionDays));
}

qint64 RecordingRetention::effectiveDays() const
{
    const qint64 stored = storedDays();
    // 0 (never picked) or a negative value gives 30; a stored 90 stays 90.
    return stored < 1 ? defaultDays : stored;
}

void RecordingRetention::setDays(int days)
{
    m_defaults.setInteger(QLatin1String(UserDefaultsKeys::recordingRetentionDays), days);
}

std::optional<QDateTime> RecordingRetention::cutoff(const QDateTime& now) const
{
    if (!autoDeleteEnabled())
        return std::nullopt;
    // With a period of 30 days and now at noon on 31 March, the cut-off is noon on 1 March.
    const QDateTime cutoff = now.addDays(-effectiveDays());
    // A period reaching before the calendar's range keeps everything.
    if (!cutoff.isValid())
        return std::nullopt;
    return cutoff;
}

QFuture<LocalStorageManager::RemovalReport> RecordingRetention::cleanupOldRecordingsIfNeeded(LocalStorageManager& storage,
                                                                                             const QDateTime& now) const
{
    const std::optional<QDateTime> before = cutoff(now);
    if (!before) {
        // Returns an already finished future holding a default RemovalReport, so callers can await
        // both paths the same way.
        QPromise<LocalStorageManager::RemovalReport> promise;
        promise.start();
        promise.addResult(LocalStorageManager::RemovalReport{});
        promise.finish();
        return promise.future();
    }
    // storage is captured by reference, so the caller must keep it alive until the returned future
    // finishes.
    return QtConcurrent::run([&storage, cutoff = *before] { return storage.removeRecordingsCreatedBefore(cutoff); });
}
