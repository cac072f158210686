/*
 * Keeps the app's usage figures in two tables: one lifetime row with id 1 in activity_stats, and
 * one row per local day in daily_activity. Each writer takes the database lock, seeds the lifetime
 * row with INSERT OR IGNORE where it needs to, and then changes only its own columns.
 * recordTranscription runs several of these writers together inside one transaction. The readers
 * build ActivityStats from that row, the notes manager, an optional task source and the local
 * transcription history, which unifiedStats merges in without counting the same dictation twice.
 * Most changes are announced through the NotificationCenter, queued to the application's thread
 * once the lock scope has closed.
 */
#include "activity/ActivityManager.h"

#include "activity/TaskFiguresSource.h"
#include "activity/WordCountUtils.h"
#include "notes/NotesManager.h"
#include "platform/AppEnvironment.h"
#include "platform/IsoDate.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/SqlStatement.h"

#include <algorithm>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>


#include <cmath>
#include <limits>
#include <utility>

namespace {

// The first record of a day inserts its row with transcriptions_count 1; later records add their
// words, saved seconds and recorded seconds and raise the count by one. Binding order is date,
// words, saved seconds, recording seconds, created stamp, updated stamp, and created_at keeps the
// first stamp because the update never touches it.
const char* const kUpsertDay =
    "INSERT INTO daily_activity (date, word_count, time_saved_seconds, transcriptions_count, recording_time_seconds, "
    "created_at, updated_at)\n"
    "VALUES (?, ?, ?, 1, ?, ?, ?)\n"
    "ON CONFLICT(date) DO UPDATE SET\n"
    "word_count = word_count + excluded.word_count,\n"
    "time_saved_seconds = time_saved_seconds + excluded.time_saved_seconds,\n"
    "transcriptions_count = transcriptions_count + 1,\n"
    "recording_time_seconds = recording_time_seconds + excluded.recording_time_seconds,\n"
    "updated_at = excluded.updated_at;";

// Zero-padded year-month-day text sorts in date order, which the ORDER BY date DESC in
// getDailyActivity relies on.
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// Durations and amounts become whole, non-negative seconds; values that are not finite count 0
// and amounts beyond the stored 32-bit range are held at its end.
qint64 wholeSeconds(double seconds)
{
    // NaN, infinities, zero and negative values all count as 0.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    constexpr double limit = std::numeric_limits<qint32>::max();
    // The cast truncates toward zero, so 12.9 becomes 12, and 3e9 is held at 2147483647.
    return seconds >= limit ? static_cast<qint64>(limit) : static_cast<qint64>(seconds);
}

// Values are bound in order to the ? placeholders starting at index 1, so the list must match the
// placeholders in count and order.
void runUpdate(DatabaseManager& database, const char* sql, std::initializer_list<qint64> values)
{
    SqlStatement update(database.db(), sql);
    int index = 1;
    for (qint64 value : values)
        update.bindInt64(index++, value);
    update.exec();
}

} // namespace

ActivityManager::ActivityManager(DatabaseManager& database, DatabaseWorker& worker, UserDefaults& defaults,
                                 NotificationCenter& notifications, NotesManager& notes, Clock clock)
    : m_database(database)
    , m_worker(worker)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_notes(notes)
    , m_clock(std::move(clock))
{
}

// With 150 words at 100 wpm, typing takes 150 / 100 * 60 = 90 s. Audio of 30 s saves 60 s, while
// audio of 80 s would leave 10 s, which is raised to the floor of 40 s. So the saving is never
// below half the audio duration, and a non-positive speed falls back to defaultWordsPerMinute.
double ActivityManager::timeSaved(qint64 words, double audioDuration, double wordsPerMinute)
{
    const double speed = wordsPerMinute > 0 ? wordsPerMinute : defaultWordsPerMinute;
    const double typing = static_cast<double>(words) / speed * 60.0;
    double saved = typing - audioDuration;
    if (saved <= 0.5 * audioDuration)
        saved = 0.5 * audioDuration;
    return saved;
}

double ActivityManager::typingSpeed() const
{
    // A stored value of zero or below makes timeSaved use its default speed.
    return m_defaults.doubleValue(QString::fromLatin1(UserDefaultsKeys::userTypingSpeedWPM));
}

void ActivityManager::post(QStringList names)
{
    // Observers hear of a change after the operation has finished, on the main thread.
    QPointer<NotificationCenter> center(&m_notifications);
    // center is a QPointer, so a NotificationCenter destroyed before the queued call runs is
    // skipped rather than used.
    const auto deliver = [center, names = std::move(names)] {
        if (!center)
            return;
        for (const QString& name : names)
            center->post(name);
    };
    // With no application object there is nothing to queue on, so the names are posted at once on
    // the calling thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
    else
        deliver();
}

void ActivityManager::seedRow(const char* sql)
{
    m_database.execute(QString::fromLatin1(sql));
}

ActivityStats ActivityManager::getStats()
{
    return readStats(true);
}

// reloadTaskLists chooses between having the task source recount its lists and taking the count it
// already holds; getStats reloads, while the worker path through getUnifiedStatsAsync does not.
ActivityStats ActivityManager::readStats(bool reloadTaskLists)
{
    // The lock also keeps the repair below to one thread at a time.
    auto lock = m_database.lock();
    const qint64 notesCount = m_notes.noteCount();
    const TaskCounts counts = m_taskSource ? m_taskSource->taskCounts() : TaskCounts{};

    qint64 wordCount = 0, recordingTime = 0, promptsUsed = 0, aiCredits = 0, tasksCreated = 0, tasksCompleted = 0,
           timeSavedTotal = 0;
    // This default is used when no row exists or the breakdown column is NULL; whether the text
    // decodes decides the fallback further down.
    QByteArray breakdownText = "{}";
    {
        SqlStatement row(m_database.db(),
                         "SELECT word_count, recording_time_seconds, prompts_used, ai_credits_used, tasks_created, "
                         "tasks_completed, time_saved_total_seconds, time_saved_breakdown FROM activity_stats WHERE id = 1;");
        // Without a row every counter stays 0.
        if (row.next()) {
            wordCount = row.int64(0);
            recordingTime = row.int64(1);
            promptsUsed = row.int64(2);
            aiCredits = row.int64(3);
            tasksCreated = row.int64(4);
            tasksCompleted = row.int64(5);
            timeSavedTotal = row.int64(6);
            if (!row.isNull(7))
                breakdownText = row.text(7).toUtf8();
        }
    }

    // The repair runs when either stored task counter is 0 but the task source reports tasks. The
    // stored pair is then overwritten with the live counts, without a notification. For example,
    // stored 0 created and 5 completed, with the source reporting 8 and 5, becomes 8 and 5. The
    // flag keeps a second repair from starting while one is in progress.
    if (!isUpdatingStatsFromGetStats && (tasksCreated == 0 || tasksCompleted == 0) && (counts.all > 0 || counts.done > 0)) {
        isUpdatingStatsFromGetStats = true;
        updateTasksStats(counts.all, counts.done, false);
        isUpdatingStatsFromGetStats = false;
        tasksCreated = counts.all;
        tasksCompleted = counts.done;
    }

    TimeSavedBreakdown breakdown;
    // If the breakdown does not decode, the whole stored total is attributed to base
    // transcription.
    if (const auto decoded = TimeSavedBreakdown::fromJsonText(breakdownText)) {
        breakdown = *decoded;
    } else {
        breakdown.totalSeconds = timeSavedTotal;
        breakdown.baseTranscriptionSeconds = timeSavedTotal;
    }

    ActivityStats stats;
    stats.wordCount = wordCount;
    stats.recordingTimeSeconds = recordingTime;
    stats.timesSaved = timeSavedTotal;
    stats.timeSavedBreakdown = breakdown;
    // transcriptions_count in the lifetime row is not read here; unifiedStats fills this field
    // from the history count.
    stats.transcriptionsCount = 0;
    stats.promptsUsage = PromptsUsage{notesCount, promptsUsed};
    stats.tasks = TasksStats{tasksCreated, tasksCompleted};
    // This is the current clock time, not a stored recording time.
    stats.lastRecordingDate = now();
    stats.aiCreditsUsed = aiCredits;
    stats.noteListsCount = m_notes.getAllLists().size();
    if (m_taskSource)
        stats.taskListsCount = reloadTaskLists ? m_taskSource->reloadTaskListsCount() : m_taskSource->taskListsCount();
    return stats;
}

// Only word count and recording time are written. With no row, nothing changes, because this
// method does not seed one.
void ActivityManager::updateStats(const ActivityStats& stats)
{
    auto lock = m_database.lock();
    runUpdate(m_database, "UPDATE activity_stats SET word_count = ?, recording_time_seconds = ? WHERE id = 1;",
              {stats.wordCount, stats.recordingTimeSeconds});
}

void ActivityManager::incrementWordCount(qint64 words)
{
    {
        auto lock = m_database.lock();
        seedRow("INSERT OR IGNORE INTO activity_stats (id, word_count, recording_time_seconds) VALUES (1, 0, 0);");
        // COALESCE: the row may have been seeded by another counter, which leaves this one NULL.
        runUpdate(m_database, "UPDATE activity_stats SET word_count = COALESCE(word_count, 0) + ? WHERE id = 1;", {words});
    }
    // The post is made after the lock scope closes, so observers that read the stats do not run
    // while the lock is held.
    post({QString::fromLatin1(NotificationNames::transcriptionHistoryUpdated)});
}

void ActivityManager::incrementRecordingTime(qint64 seconds)
{
    auto lock = m_database.lock();
    seedRow("INSERT OR IGNORE INTO activity_stats (id, word_count, recording_time_seconds) VALUES (1, 0, 0);");
    runUpdate(m_database,
              "UPDATE activity_stats SET recording_time_seconds = COALESCE(recording_time_seconds, 0) + ? WHERE id = 1;",
              {seconds});
}

void ActivityManager::incrementTranscriptionsCount(qint64 count)
{
    auto lock = m_database.lock();
    // A row created by this seed has NULL word_count and recording_time_seconds, which is why the
    // other counters use COALESCE.
    seedRow("INSERT OR IGNORE INTO activity_stats (id, transcriptions_count) VALUES (1, 0);");
    runUpdate(m_database,
              "UPDATE activity_stats SET transcriptions_count = COALESCE(transcriptions_count, 0) + ? WHERE id = 1;",
              {count});
}

void ActivityManager::incrementTimeSaved(qint64 seconds)
{
    auto lock = m_database.lock();
    // times_saved and time_saved_total_seconds both grow by the same amount.
    seedRow("INSERT OR IGNORE INTO activity_stats (id, times_saved, time_saved_total_seconds) VALUES (1, 0, 0);");
    runUpdate(m_database,
              "UPDATE activity_stats SET times_saved = COALESCE(times_saved, 0) + ?,\n"
              "time_saved_total_seconds = COALESCE(time_saved_total_seconds, 0) + ? WHERE id = 1;",
              {seconds, seconds});
}

// The JSON breakdown is read, changed and written back under one lock. A missing, NULL or
// undecodable value starts again from a default TimeSavedBreakdown. With no row the update changes
// nothing; in recordTranscription, incrementTimeSaved has already seeded the row.
void ActivityManager::addBaseTranscriptionTime(qint64 seconds)
{
    auto lock = m_database.lock();
    TimeSavedBreakdown breakdown;
    {
        SqlStatement select(m_database.db(), "SELECT time_saved_breakdown FROM activity_stats WHERE id = 1;");
        if (select.next() && !select.isNull(0)) {
            if (const auto decoded = TimeSavedBreakdown::fromJsonText(select.text(0).toUtf8()))
                breakdown = *decoded;
        }
    }
    breakdown.totalSeconds += seconds;
    breakdown.baseTranscriptionSeconds += seconds;
    SqlStatement update(m_database.db(), "UPDATE activity_stats SET time_saved_breakdown = ? WHERE id = 1;");
    update.bindText(1, QString::fromUtf8(breakdown.toCompactJson()));
    update.exec();
}

// The column name is placed into the SQL text rather than bound, so callers pass fixed names. The
// steps are: seed the row, turn a NULL left by another counter's seed into 0, then add the amount.
void ActivityManager::addToCounter(const QString& column, qint64 amount)
{
    auto lock = m_database.lock();
    m_database.execute(QStringLiteral(
        "INSERT OR IGNORE INTO activity_stats (id, word_count, recording_time_seconds, %1) VALUES (1, 0, 0, 0);").arg(column));
    m_database.execute(QStringLiteral("UPDATE activity_stats SET %1 = 0 WHERE %1 IS NULL;").arg(column));
    SqlStatement update(m_database.db(), QStringLiteral("UPDATE activity_stats SET %1 = %1 + ? WHERE id = 1;").arg(column));
    update.bindInt64(1, amount);
    update.exec();
}

void ActivityManager::incrementPromptsUsed(qint64 count)
{
    addToCounter(QStringLiteral("prompts_used"), count);
}

void ActivityManager::incrementNotesUsed(qint64 count)
{
    addToCounter(QStringLiteral("notes_used"), count);
}

// The counters are set, not added to. When the database is closed, the method returns without
// writing or notifying.
void ActivityManager::updateTasksStats(qint64 created, qint64 completed, bool notify)
{
    {
        auto lock = m_database.lock();
        if (!m_database.isOpen())
            return;
        seedRow("INSERT OR IGNORE INTO activity_stats (id, tasks_created, tasks_completed) VALUES (1, 0, 0);");
        seedRow("UPDATE activity_stats SET tasks_created = 0 WHERE tasks_created IS NULL;");
        seedRow("UPDATE activity_stats SET tasks_completed = 0 WHERE tasks_completed IS NULL;");
        runUpdate(m_database, "UPDATE activity_stats SET tasks_created = ?, tasks_completed = ? WHERE id = 1;",
                  {created, completed});
    }
    if (notify)
        post({QString::fromLatin1(NotificationNames::tasksStatsUpdated)});
}

void ActivityManager::incrementAICreditsUsed(qint64 credits)
{
    {
        auto lock = m_database.lock();
        seedRow("INSERT OR IGNORE INTO activity_stats (id, ai_credits_used) VALUES (1, 0);");
        runUpdate(m_database, "UPDATE activity_stats SET ai_credits_used = COALESCE(ai_credits_used, 0) + ? WHERE id = 1;",
                  {credits});
    }
    post({QString::fromLatin1(NotificationNames::aiCreditsUsedUpdated)});
}

// The stored total and breakdown are replaced outright, not accumulated.
void ActivityManager::updateTimeSaved(qint64 totalSeconds, const TimeSavedBreakdown& breakdown)
{
    {
        auto lock = m_database.lock();
        seedRow("INSERT OR IGNORE INTO activity_stats (id, time_saved_total_seconds, time_saved_breakdown) VALUES (1, 0, '{}');");
        SqlStatement update(m_database.db(),
                            "UPDATE activity_stats SET time_saved_total_seconds = ?, time_saved_breakdown = ? WHERE id = 1;");
        update.bindInt64(1, totalSeconds);
        update.bindText(2, QString::fromUtf8(breakdown.toCompactJson()));
        update.exec();
    }
    post({QString::fromLatin1(NotificationNames::transcriptionHistoryUpdated)});
}

void ActivityManager::recordDailyActivity(qint64 words, qint64 timeSavedSeconds, qint64 recordingSeconds)
{
    {
        auto lock = m_database.lock();
        if (!m_database.isOpen())
            return;
        // The day key comes from local time, so a dictation counts toward the user's local
        // calendar day; both stamps format the same instant.
        const QDateTime time = now();
        const QString key = time.toLocalTime().date().toString(kDayFormat);
        const QString stamp = IsoDate::format(time);
        SqlStatement upsert(m_database.db(), kUpsertDay);
        upsert.bindText(1, key);
        upsert.bindInt64(2, words);
        upsert.bindInt64(3, timeSavedSeconds);
        upsert.bindInt64(4, recordingSeconds);
        upsert.bindText(5, stamp);
        upsert.bindText(6, stamp);
        upsert.exec();
    }
    post({QString::fromLatin1(NotificationNames::dailyActivityUpdated)});
}

// At most days rows are returned: the most recent days that have records, with days lacking
// records simply absent. Rows arrive newest first and prepend reverses them to oldest first.
// Unparsable dates are skipped, and each row gets a fresh UUID on every call.
QList<DailyActivityData> ActivityManager::getDailyActivity(int days)
{
    QList<DailyActivityData> result;
    if (days <= 0)
        return result;
    auto lock = m_database.lock();
    SqlStatement select(m_database.db(),
                        "SELECT date, word_count, time_saved_seconds, transcriptions_count, recording_time_seconds\n"
                        "FROM daily_activity\n"
                        "ORDER BY date DESC\n"
                        "LIMIT ?;");
    select.bindInt64(1, days);
    while (select.next()) {
        const QDate day = QDate::fromString(select.text(0), kDayFormat);
        if (!day.isValid())
            continue;
        result.prepend(DailyActivityData{UuidText::make(), day.startOfDay(), select.int64(1), select.int64(2),
                                         select.int64(3), select.int64(4)});
    }
    return result;
}

void ActivityManager::clearDailyActivity()
{
    {
        auto lock = m_database.lock();
        if (!m_database.isOpen())
            return;
        m_database.execute(QStringLiteral("DELETE FROM daily_activity;"));
    }
    post({QString::fromLatin1(NotificationNames::dailyActivityUpdated)});
}

void ActivityManager::recordTranscription(const QString& text, double audioDuration)
{
    // Non-finite or negative durations count as 0 seconds.
    const double duration = std::isfinite(audioDuration) && audioDuration > 0 ? audioDuration : 0.0;
    const qint64 words = WordCountUtils::countWords(text);
    const qint64 recordingSeconds = wholeSeconds(duration);
    const qint64 savedSeconds = wholeSeconds(timeSaved(words, duration, typingSpeed()));

    // The lifetime row and today's row change together or not at all.
    bool counted = false;
    // counted records whether the writers already ran inside the transaction. If the transaction
    // fails after running them, they are not run again, which would double the increments. If the
    // database is closed, or the transaction fails before running them, the writers run once
    // without a transaction.
    const auto count = [&] {
        counted = true;
        incrementWordCount(words);
        incrementRecordingTime(recordingSeconds);
        incrementTranscriptionsCount(1);
        incrementTimeSaved(savedSeconds);
        addBaseTranscriptionTime(savedSeconds);
        recordDailyActivity(words, savedSeconds, recordingSeconds);
        return true;
    };
    if (!m_database.isOpen() || !m_database.transaction(count)) {
        if (!counted)
            count();
    }
    post({QString::fromLatin1(NotificationNames::transcriptionHistoryUpdated)});

    // The usage sync is queued only when a starter is set, and never in demo mode or under unit
    // tests.
    if (m_usageSyncStarter && !AppEnvironment::isDemoMode() && !AppEnvironment::isRunningUnitTests()) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, m_usageSyncStarter, Qt::QueuedConnection);
    }
}

std::optional<ActivityManager::HistoryStats> ActivityManager::localHistoryStats()
{
    // Without history figures, unifiedStats uses the counters alone.
    const auto figures = LocalTranscriptionDatabase::localHistoryFigures(m_database);
    if (!figures)
        return std::nullopt;
    HistoryStats stats;
    stats.count = figures->count;
    stats.words = figures->words;
    stats.timeSavedSeconds = wholeSeconds(timeSaved(stats.words, figures->seconds, typingSpeed()));
    return stats;
}

ActivityStats ActivityManager::getUnifiedStats()
{
    return unifiedStats(true);
}

QCoro::Task<ActivityStats> ActivityManager::getUnifiedStatsAsync()
{
    // The non-reloading variant runs on the database worker, so the task source returns the list
    // count it holds instead of recounting.
    return DatabaseWorker::awaited(m_worker.run([this] { return unifiedStats(false); }));
}

ActivityStats ActivityManager::unifiedStats(bool reloadTaskLists)
{
    ActivityStats stats = readStats(reloadTaskLists);
    const auto history = localHistoryStats();
    if (!history)
        return stats;
    // Every dictation lands in both the counters and the history, so adding the two would count
    // it twice. The history only adds what the counters lack, such as the rows of an older
    // version's history that was never counted.
    stats.wordCount += std::max<qint64>(0, history->words - stats.wordCount);
    const qint64 missingSeconds = std::max<qint64>(0, history->timeSavedSeconds - stats.timeSavedBreakdown.baseTranscriptionSeconds);
    stats.timesSaved += missingSeconds;
    stats.timeSavedBreakdown.totalSeconds += missingSeconds;
    stats.timeSavedBreakdown.baseTranscriptionSeconds += missingSeconds;
    // The lifetime transcription counter is not read, so the count comes from the history alone.
    stats.transcriptionsCount += history->count;
    return stats;
}

// Words and time saved are zeroed, and all transcriptions and daily rows are deleted, in one
// transaction. Recording time, prompts, credits and task counters are left as they are, and
// nothing happens while the database is closed.
void ActivityManager::resetStatistics()
{
    if (!m_database.isOpen())
        return;
    m_database.transaction([&] {
        SqlStatement update(m_database.db(),
                            "UPDATE activity_stats\n"
                            "SET word_count = 0,\n"
                            "times_saved = 0,\n"
                            "time_saved_total_seconds = 0,\n"
                            "time_saved_breakdown = ?\n"
                            "WHERE id = 1;");
        update.bindText(1, QString::fromUtf8(TimeSavedBreakdown{}.toCompactJson()));
        update.exec();
        LocalTranscriptionDatabase::deleteAllTranscriptions(m_database);
        m_database.execute(QStringLiteral("DELETE FROM daily_activity;"));
        return true;
    });
    post({QString::fromLatin1(NotificationNames::transcriptionHistoryUpdated),
          QString::fromLatin1(NotificationNames::dailyActivityUpdated),
          QString::fromLatin1(NotificationNames::userProfileUpdated)});
}
