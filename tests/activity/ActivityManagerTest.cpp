#include "AwaitTask.h"
#include "activity/ActivityManager.h"
#include "activity/TaskFiguresSource.h"
#include "activity/WordCountUtils.h"

#include "StoreEnvironment.h"
#include "notes/NotesManager.h"
#include "platform/IsoDate.h"
#include "storage/LocalTranscription.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace {

const QString kHistoryUpdated = QStringLiteral("TranscriptionHistoryUpdated");
const QString kDailyUpdated = QStringLiteral("DailyActivityUpdated");

// Stands in for the task store, which registers itself the same way.
class FixedTaskFigures : public TaskFiguresSource {
public:
    TaskCounts taskCounts() override { return counts; }
    qint64 reloadTaskListsCount() override { return lists; }
    qint64 taskListsCount() override { return lists; }
    TaskCounts counts;
    qint64 lists = 0;
};

class ActivityManagerTest : public ::testing::Test {
protected:
    ActivityManagerTest()
        : notes(*env.database, env.worker, env.defaults, env.notifications, env.time.clock())
        , activity(*env.database, env.worker, env.defaults, env.notifications, notes, env.time.clock())
    {
    }

    struct Row {
        qint64 words, recording, transcriptions, timesSaved, timeSavedTotal;
    };
    Row lifetimeRow()
    {
        return Row{env.scalar("SELECT word_count FROM activity_stats WHERE id = 1"),
                   env.scalar("SELECT recording_time_seconds FROM activity_stats WHERE id = 1"),
                   env.scalar("SELECT transcriptions_count FROM activity_stats WHERE id = 1"),
                   env.scalar("SELECT times_saved FROM activity_stats WHERE id = 1"),
                   env.scalar("SELECT time_saved_total_seconds FROM activity_stats WHERE id = 1")};
    }

    void setLocalTime(int year, int month, int day, int hour, int minute, int second)
    {
        env.time.set(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime));
    }

    static QString words(int count)
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list.append(QStringLiteral("word"));
        return list.join(QLatin1Char(' '));
    }

    testsupport::StoreEnvironment env;
    NotesManager notes;
    ActivityManager activity;
};

TEST(TimeSavedRuleTest, TypingTimeMinusRecordingButAtLeastHalfTheRecording)
{
    const struct {
        qint64 words;
        double duration;
        double wordsPerMinute;
        double expected;
    } cases[] = {
        {90, 20, 0, 100},       // 120 s of typing at the default 45 words per minute
        {10, 20, 45, 10},       // 13.3 s of typing is less than the recording: half of 20 s
        {30, 10, 60, 20},       // 30 s of typing at 60 words per minute
        {10, 9.9, 45, 4.95},    // 3.43 s would be below half of 9.9 s
        {0, 8, 45, 4},          // no words: half the recording
        {45, 0, 45, 60},        // no recording: all typing time
        {45, 30, -10, 30},      // a speed below 0 counts as 45: 60 s of typing
        {45, 40, 45, 20},       // 60 - 40 = 20 is exactly half of 40: the floor
        {0, 0, 45, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ActivityManager::timeSaved(c.words, c.duration, c.wordsPerMinute), c.expected, 1e-9)
            << c.words << " words, " << c.duration << " s, " << c.wordsPerMinute << " wpm";
    }
}

TEST(WordCountTest, CountsWordSegmentsOnly)
{
    const struct {
        const char* text;
        qint64 words;
    } cases[] = {
        {"", 0},
        {"   \n\t ", 0},
        {"hello", 1},
        {"Hello, world!", 2},
        {"\nHello, world!\n", 2},
        {"one two  three", 3},
        {"well - maybe ... not", 3},
        {"don't stop", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WordCountUtils::countWords(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST_F(ActivityManagerTest, ADictationIsCountedEverywhereAndAnnouncedAfterwards)
{
    activity.recordTranscription(words(90), 20.0);
    // The notifications arrive on the main thread after the operation.
    EXPECT_TRUE(env.posted.isEmpty());
    EXPECT_EQ(env.postedNames(), (QStringList{kHistoryUpdated, kDailyUpdated, kHistoryUpdated}));

    const Row row = lifetimeRow();
    EXPECT_EQ(row.words, 90);
    EXPECT_EQ(row.recording, 20);
    EXPECT_EQ(row.transcriptions, 1);
    EXPECT_EQ(row.timesSaved, 100);
    EXPECT_EQ(row.timeSavedTotal, 100);

    const ActivityStats stats = activity.getStats();
    EXPECT_EQ(stats.wordCount, 90);
    EXPECT_EQ(stats.timesSaved, 100);
    EXPECT_EQ(stats.timeSavedBreakdown.totalSeconds, 100);
    EXPECT_EQ(stats.timeSavedBreakdown.baseTranscriptionSeconds, 100);

    const QList<DailyActivityData> days = activity.getDailyActivity(14);
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].date, QDateTime(env.time.now().date(), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(days[0].wordCount, 90);
    EXPECT_EQ(days[0].timeSavedSeconds, 100);
    EXPECT_EQ(days[0].recordingTimeSeconds, 20);
    EXPECT_EQ(days[0].transcriptionsCount, 1);

    // The saved seconds are truncated: 4.95 s of a 9.9 s recording count 4, the recording 9.
    activity.recordTranscription(words(10), 9.9);
    EXPECT_EQ(lifetimeRow().recording, 29);
    EXPECT_EQ(lifetimeRow().timeSavedTotal, 104);
    // An empty text is still a dictation, with half its recording saved.
    activity.recordTranscription(QString(), 6.0);
    EXPECT_EQ(lifetimeRow().transcriptions, 3);
    EXPECT_EQ(lifetimeRow().words, 100);
    EXPECT_EQ(activity.getStats().timeSavedBreakdown.totalSeconds, 107);

    // The typing speed comes from the user defaults.
    env.defaults.setDouble(QStringLiteral("userTypingSpeedWPM"), 60);
    activity.recordTranscription(words(30), 10.0);
    EXPECT_EQ(lifetimeRow().timeSavedTotal, 127);
}

TEST_F(ActivityManagerTest, TheDayRowRollsOverAtLocalMidnight)
{
    setLocalTime(2024, 3, 9, 8, 0, 0);
    activity.recordTranscription(words(3), 2.0);
    setLocalTime(2024, 3, 9, 23, 59, 59);
    activity.recordTranscription(words(4), 2.0);
    setLocalTime(2024, 3, 10, 0, 0, 1);
    activity.recordTranscription(words(5), 2.0);

    const QList<DailyActivityData> days = activity.getDailyActivity(14);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].date.date(), QDate(2024, 3, 9));
    EXPECT_EQ(days[0].wordCount, 7);
    EXPECT_EQ(days[0].transcriptionsCount, 2);
    EXPECT_EQ(days[1].date.date(), QDate(2024, 3, 10));
    EXPECT_EQ(days[1].wordCount, 5);

    auto lock = env.database->lock();
    SqlStatement stamps(env.database->db(), "SELECT created_at, updated_at FROM daily_activity WHERE date = '2024-03-09'");
    ASSERT_TRUE(stamps.next());
    EXPECT_EQ(IsoDate::parse(stamps.text(0)), QDateTime(QDate(2024, 3, 9), QTime(8, 0, 0), Qt::LocalTime).toUTC());
    EXPECT_EQ(IsoDate::parse(stamps.text(1)), QDateTime(QDate(2024, 3, 9), QTime(23, 59, 59), Qt::LocalTime).toUTC());
}

TEST_F(ActivityManagerTest, TheDailySeriesIsTheNewestDaysOldestFirst)
{
    for (int day = 1; day <= 20; ++day) {
        setLocalTime(2024, 4, day, 10, 0, 0);
        activity.recordTranscription(words(day), 1.0);
    }
    const QList<DailyActivityData> series = activity.getDailyActivity(14);
    ASSERT_EQ(series.size(), 14);
    EXPECT_EQ(series.first().date.date(), QDate(2024, 4, 7));
    EXPECT_EQ(series.last().date.date(), QDate(2024, 4, 20));
    EXPECT_EQ(series.last().wordCount, 20);
    EXPECT_TRUE(activity.getDailyActivity(0).isEmpty());
    EXPECT_TRUE(activity.getDailyActivity(-1).isEmpty());
    // Each read makes new values.
    EXPECT_NE(activity.getDailyActivity(1).first().id, activity.getDailyActivity(1).first().id);

    activity.clearDailyActivity();
    EXPECT_TRUE(activity.getDailyActivity(14).isEmpty());
}

TEST_F(ActivityManagerTest, FreshFiguresAndTheRepairOfTaskCounters)
{
    ActivityStats stats = activity.getStats();
    EXPECT_EQ(stats.wordCount, 0);
    EXPECT_EQ(stats.timeSavedBreakdown, TimeSavedBreakdown{});
    EXPECT_EQ(stats.tasks, TasksStats{});
    EXPECT_EQ(stats.noteListsCount, 1); // the notes store's default list
    EXPECT_EQ(stats.promptsUsage.total, 0);
    EXPECT_EQ(stats.lastRecordingDate, env.time.now());

    FixedTaskFigures figures;
    figures.counts = TaskCounts{5, 2};
    figures.lists = 3;
    activity.setTaskFiguresSource(&figures);
    env.postedNames();
    env.posted.clear();
    stats = activity.getStats();
    EXPECT_EQ(stats.tasks, (TasksStats{5, 2}));
    EXPECT_EQ(stats.taskListsCount, 3);
    // Written back to the row, without a notification.
    EXPECT_EQ(env.scalar("SELECT tasks_created FROM activity_stats WHERE id = 1"), 5);
    EXPECT_EQ(env.scalar("SELECT tasks_completed FROM activity_stats WHERE id = 1"), 2);
    EXPECT_TRUE(env.postedNames().isEmpty());

    // Counters that are set are taken as stored.
    activity.updateTasksStats(7, 4, false);
    EXPECT_EQ(activity.getStats().tasks, (TasksStats{7, 4}));
    activity.setTaskFiguresSource(nullptr);
}

TEST_F(ActivityManagerTest, CountersSeededByTheTaskCountersStillCountWords)
{
    // The task store writes first, which creates the row with only its own columns.
    activity.updateTasksStats(2, 1);
    activity.recordTranscription(words(12), 4.0);
    EXPECT_EQ(lifetimeRow().words, 12);
    EXPECT_EQ(lifetimeRow().recording, 4);
    EXPECT_EQ(env.postedNames().first(), QStringLiteral("TasksStatsUpdated"));

    activity.incrementNotesUsed(1);
    activity.incrementNotesUsed(1);
    EXPECT_EQ(env.scalar("SELECT notes_used FROM activity_stats WHERE id = 1"), 2);
    activity.incrementPromptsUsed(3);
    activity.incrementAICreditsUsed(2);
    const ActivityStats stats = activity.getStats();
    EXPECT_EQ(stats.promptsUsage.used, 3);
    EXPECT_EQ(stats.aiCreditsUsed, 2);
}

TEST_F(ActivityManagerTest, UnifiedFiguresAddTheLocalHistoryAndResetClearsIt)
{
    LocalTranscriptionDatabase history(*env.database);
    auto save = [&](const QString& text, double duration, TranscriptionSource source) {
        LocalTranscription entry;
        entry.id = QUuid::createUuid();
        entry.text = text;
        entry.duration = duration;
        entry.source = source;
        entry.createdAt = env.time.now();
        entry.updatedAt = env.time.now();
        history.saveTranscription(entry);
    };
    save(QStringLiteral("a  b"), 2.0, TranscriptionSource::local); // two spaces: 3 words by this count
    save(QString(), 2.0, TranscriptionSource::local);               // an empty text counts 1
    save(QStringLiteral("not counted here"), 5.0, TranscriptionSource::remote);

    // Only the history counts yet (an older version's rows): its figures stand in for the
    // counters. Its 4 words in 4 s: 5.33 - 4 = 1.33 s is below half the recording, so 2 s.
    ActivityStats unified = activity.getUnifiedStats();
    EXPECT_EQ(unified.wordCount, 4);
    EXPECT_EQ(unified.timeSavedBreakdown.totalSeconds, 2);

    // A dictation is counted and saved to the history: once, not twice.
    save(words(90), 20.0, TranscriptionSource::local);
    activity.recordTranscription(words(90), 20.0);
    activity.updateTasksStats(3, 1, false);
    unified = activity.getUnifiedStats();
    // The statistics screen's form reads the same on the database worker.
    EXPECT_EQ(testsupport::awaitTask(activity.getUnifiedStatsAsync()).value, unified);
    EXPECT_EQ(unified.wordCount, 94);
    EXPECT_EQ(unified.transcriptionsCount, 3);
    // The counters' 100 s for the dictation; the history's 94 words in 24 s make 101 s, 1 s more.
    EXPECT_EQ(unified.timesSaved, 101);
    EXPECT_EQ(unified.timeSavedBreakdown.totalSeconds, 101);
    EXPECT_EQ(unified.recordingTimeSeconds, 20);

    env.postedNames();
    env.posted.clear();
    activity.resetStatistics();
    EXPECT_EQ(env.postedNames(), (QStringList{kHistoryUpdated, kDailyUpdated, QStringLiteral("UserProfileUpdated")}));
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM local_transcriptions"), 0);
    EXPECT_TRUE(activity.getDailyActivity(14).isEmpty());
    for (const ActivityStats& stats : {activity.getStats(), activity.getUnifiedStats()}) {
        EXPECT_EQ(stats.wordCount, 0);
        EXPECT_EQ(stats.timesSaved, 0);
        EXPECT_EQ(stats.timeSavedBreakdown, TimeSavedBreakdown{});
        EXPECT_EQ(stats.recordingTimeSeconds, 20);
        EXPECT_EQ(stats.tasks, (TasksStats{3, 1}));
    }
}

TEST(ActivityManagerWithoutDatabaseTest, WritesNothingAndReadsEmptyValues)
{
    testsupport::StoreEnvironment env;
    // A file where the data folder should be: the connection cannot open.
    const QString blocked = env.folder.filePath(QStringLiteral("blocked"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    DatabaseManager closed(blocked);
    ASSERT_FALSE(closed.isOpen());
    NotesManager notes(closed, env.worker, env.defaults, env.notifications, env.time.clock());
    ActivityManager activity(closed, env.worker, env.defaults, env.notifications, notes, env.time.clock());

    activity.recordTranscription(QStringLiteral("two words"), 3.0);
    activity.updateTasksStats(1, 1);
    activity.resetStatistics();
    // Only the history notifications of the dictation itself.
    EXPECT_EQ(env.postedNames(), (QStringList{kHistoryUpdated, kHistoryUpdated}));
    const ActivityStats stats = activity.getStats();
    EXPECT_EQ(stats.wordCount, 0);
    EXPECT_EQ(stats.noteListsCount, 0);
    EXPECT_TRUE(activity.getDailyActivity(14).isEmpty());
    EXPECT_FALSE(activity.localHistoryStats().has_value());
}

} // namespace
