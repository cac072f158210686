#pragma once

#include "storage/LocalStorageManager.h"

#include <QDateTime>
#include <QFuture>
#include <QList>

#include <optional>

class UserDefaults;

// How long recordings are kept when the user has switched on the automatic deletion of old
// recordings: the two user defaults `autoDeleteOldRecordings` and `recordingRetentionDays`, read
// the same way by the Privacy and storage page and by the clean-up at launch. A retention period
// never picked (or stored below 1) counts as 30 days in both places, so the page never shows a
// period the clean-up does not apply.
class RecordingRetention {
public:
    static constexpr int defaultDays = 30;

    explicit RecordingRetention(UserDefaults& defaults);

    // The periods the page offers, in days.
    static QList<int> options();

    bool autoDeleteEnabled() const;
    void setAutoDeleteEnabled(bool enabled);

    // The stored period as it is (0 when none was picked).
    qint64 storedDays() const;
    // The period in force: the stored one, or 30 days when it is below 1.
    qint64 effectiveDays() const;
    void setDays(int days);

    // Recordings created before this moment go; nothing while the automatic deletion is off.
    std::optional<QDateTime> cutoff(const QDateTime& now) const;

    // The clean-up at launch: when the automatic deletion is on, removes on a worker thread the
    // recordings created before the cut-off, going on past any it cannot remove. A finished,
    // empty report when it is off.
    QFuture<LocalStorageManager::RemovalReport> cleanupOldRecordingsIfNeeded(LocalStorageManager& storage, const QDateTime& now) const;

private:
    UserDefaults& m_defaults;
};
