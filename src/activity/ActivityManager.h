#pragma once

#include "activity/ActivityStats.h"
#include "activity/DailyActivityData.h"
#include "activity/TimeSavedBreakdown.h"
#include "platform/Clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DatabaseManager;
class DatabaseWorker;
class NotesManager;
class NotificationCenter;
class TaskFiguresSource;
class UserDefaults;

// The usage statistics in the shared database: the lifetime counters in row 1 of
// `activity_stats`, one row per local calendar day in `daily_activity`, and the rule that turns a
// dictation into an estimate of typing time saved.
//
// Operations run synchronously on the caller's thread under the connection lock. Failures are
// quiet: a statement that fails is skipped, reads answer empty values. Changes are announced by
// notifications (no object, no user info) posted on the main thread after the operation returns.
class ActivityManager {
public:
    // Used when `userTypingSpeedWPM` is absent or not above 0.
    static constexpr double defaultWordsPerMinute = 45.0;

    ActivityManager(DatabaseManager& database, DatabaseWorker& worker, UserDefaults& defaults, NotificationCenter& notifications,
                    NotesManager& notes, Clock clock = systemClock());

    ActivityManager(const ActivityManager&) = delete;
    ActivityManager& operator=(const ActivityManager&) = delete;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static ActivityManager& shared();

    // The task store registers itself here; without one the task figures are 0.
    void setTaskFiguresSource(TaskFiguresSource* source) { m_taskSource = source; }
    TaskFiguresSource* taskFiguresSource() const { return m_taskSource; }
    // Started (on the main thread, not awaited) after every dictation, except in demo mode and in
    // test runs; the application core installs the usage sync here.
    void setUsageSyncStarter(std::function<void()> starter) { m_usageSyncStarter = std::move(starter); }

    // The lifetime row with the live counts of notes and tasks; repairs task counters left at 0.
    ActivityStats getStats();
    void updateStats(const ActivityStats& stats);
    void incrementWordCount(qint64 words);
    void incrementRecordingTime(qint64 seconds);
    void incrementPromptsUsed(qint64 count);
    void incrementNotesUsed(qint64 count);
    // Stores the two task counters as they are (absolute counts, not increments).
    void updateTasksStats(qint64 created, qint64 completed, bool notify = true);
    void incrementAICreditsUsed(qint64 credits);
    void updateTimeSaved(qint64 totalSeconds, const TimeSavedBreakdown& breakdown);
    // Adds one dictation to today's row (the local calendar day of the clock).
    void recordDailyActivity(qint64 words, qint64 timeSavedSeconds, qint64 recordingSeconds);
    // The newest `days` day rows, oldest first.
    QList<DailyActivityData> getDailyActivity(int days);
    void clearDailyActivity();
    // Counts one finished dictation everywhere, atomically.
    void recordTranscription(const QString& text, double audioDuration);
    // getStats() topped up from the local dictation history: a figure of the history above its
    // counter raises it to the history's, so a dictation in both is counted once.
    ActivityStats getUnifiedStats();
    // The same, read on the database worker for the statistics screen; the task store's loaded
    // lists are counted but not reloaded.
    QCoro::Task<ActivityStats> getUnifiedStatsAsync();
    // Zeroes the word count and the time saved, empties the history and the day rows.
    void resetStatistics();

    // Steps of recordTranscription().
    void incrementTranscriptionsCount(qint64 count);
    void incrementTimeSaved(qint64 seconds);
    void addBaseTranscriptionTime(qint64 seconds);

    struct HistoryStats {
        qint64 count = 0;
        qint64 words = 0;
        qint64 timeSavedSeconds = 0;
    };
    // Dictations, words and time saved of the history rows whose source is 'local'.
    std::optional<HistoryStats> localHistoryStats();

    // The time-saved rule: typing time at the given speed (45 words per minute when not above 0)
    // minus the recording, but never less than half the recording.
    static double timeSaved(qint64 words, double audioDuration, double wordsPerMinute);
    // `userTypingSpeedWPM` as stored (0 when absent).
    double typingSpeed() const;

    bool isUpdatingStatsFromGetStats = false;

private:
    QDateTime now() const { return m_clock(); }
    void post(QStringList names);
    void seedRow(const char* sql);
    // Seeds row 1, repairs a NULL counter and adds to it; `column` is one of the store's own.
    void addToCounter(const QString& column, qint64 amount);
    ActivityStats readStats(bool reloadTaskLists);
    ActivityStats unifiedStats(bool reloadTaskLists);

    DatabaseManager& m_database;
    DatabaseWorker& m_worker;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    NotesManager& m_notes;
    Clock m_clock;
    TaskFiguresSource* m_taskSource = nullptr;
    std::function<void()> m_usageSyncStarter;
};
