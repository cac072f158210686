#pragma once

#include <QDateTime>
#include <QString>

class UserDefaults;

// The clean-up of old recordings that the user can switch on ("autoDeleteOldRecordings") with a
// retention in days ("recordingRetentionDays"). History rows and their texts are never touched.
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

    // Removes every entry directly in `folder` (hidden ones skipped, sub-folders whole) whose
    // creation time can be read and lies strictly before `cutoff`. An entry without a readable
    // creation time stays; a failed removal is skipped; a folder that cannot be listed ends the
    // walk. Answers how many entries went. Runs on any thread.
    static int deleteRecordings(const QString& folder, const QDateTime& cutoff);
};
