#pragma once

#include "storage/LocalStorageManager.h"

#include <QDateTime>
#include <QString>

#include <optional>

class UserDefaults;

// The clean-up of old recordings that the user can switch on ("autoDeleteOldRecordings") with a
// retention in days ("recordingRetentionDays"): the one rule of both clean-ups, the one at launch
// and the hourly one of LocalStorageManager. While the switch is off nothing is deleted. History
// rows and their texts are never touched.
class RecordingRetention {
public:
    // The period of a retention never picked (or stored below one day): the settings page shows
    // it, so the clean-up applies it too.
    static constexpr qint64 defaultDays = 30;

    // The stored retention, or defaultDays when it is below one day.
    static qint64 effectiveDays(const UserDefaults& defaults);
    // The moment before which recordings go: `now` minus the effective retention, or absent when
    // the clean-up is off (or the period reaches before the calendar's range).
    static std::optional<QDateTime> cutoff(const UserDefaults& defaults, const QDateTime& now);

    // cutoff() over `defaults`, read anew at each call, as the storage manager's retention rule.
    // `defaults` must outlive the rule.
    static LocalStorageManager::RetentionRule rule(const UserDefaults& defaults);
};
