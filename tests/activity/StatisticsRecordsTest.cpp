/*
 * Checks that the statistics records survive JSON round trips, and that decoding refuses any
 * object missing a required key, including a key nested inside an AI usage entry.
 */
#include "activity/ActivityStats.h"
#include "activity/DailyActivityData.h"
#include "activity/TimeSavedBreakdown.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// The one AI usage entry keeps the nested breakdown map non-empty, so the round trip also covers
// the per-feature entries.
TimeSavedBreakdown sampleBreakdown()
{
    TimeSavedBreakdown breakdown;
    breakdown.totalSeconds = 130;
    breakdown.baseTranscriptionSeconds = 100;
    breakdown.aiCreditsSeconds = 30;
    breakdown.aiBreakdown.insert(QStringLiteral("rewrite"), AICreditsUsage{3, 10, 30, 1.5, QStringLiteral("Rewrite")});
    return breakdown;
}

TEST(StatisticsRecordsTest, BreakdownIsStoredAsCompactJsonWithEveryKeyRequired)
{
    const TimeSavedBreakdown breakdown = sampleBreakdown();
    const QByteArray text = breakdown.toCompactJson();
    // Compact JSON holds no newline, so a stored breakdown is a single line of text.
    EXPECT_FALSE(text.contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    EXPECT_TRUE(object.value(QStringLiteral("aiBreakdown")).toObject().value(QStringLiteral("rewrite")).toObject().contains(
        QStringLiteral("seconds_per_credit")));
    EXPECT_EQ(TimeSavedBreakdown::fromJsonText(text), breakdown);

    // A reset store's breakdown.
    EXPECT_EQ(TimeSavedBreakdown::fromJsonText(TimeSavedBreakdown{}.toCompactJson()), TimeSavedBreakdown{});

    // An empty object lacks every key, so decoding yields nothing rather than a default breakdown.
    EXPECT_FALSE(TimeSavedBreakdown::fromJsonText("{}").has_value());
    QJsonObject withoutAi = object;
    withoutAi.remove(QStringLiteral("aiBreakdown"));
    EXPECT_FALSE(TimeSavedBreakdown::fromJson(withoutAi).has_value());
    QJsonObject usage = object.value(QStringLiteral("aiBreakdown")).toObject().value(QStringLiteral("rewrite")).toObject();
    usage.remove(QStringLiteral("display_name"));
    // The name is removed only inside the rewrite entry, so this failure shows that nested keys
    // are required as well.
    QJsonObject withoutName = object;
    withoutName.insert(QStringLiteral("aiBreakdown"), QJsonObject{{QStringLiteral("rewrite"), usage}});
    EXPECT_FALSE(TimeSavedBreakdown::fromJson(withoutName).has_value());
}

TEST(StatisticsRecordsTest, StatsAndDaysRoundTripThroughJson)
{
    ActivityStats stats;
    stats.wordCount = 90;
    stats.recordingTimeSeconds = 20;
    stats.timesSaved = 130;
    stats.timeSavedBreakdown = sampleBreakdown();
    stats.promptsUsage = PromptsUsage{4, 1};
    stats.tasks = TasksStats{5, 2};
    // The 500 ms in the date check that the round trip keeps sub-second precision.
    stats.lastRecordingDate = QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0, 500), Qt::UTC);
    stats.usageHistory = {1.5, 2};
    stats.noteListsCount = 2;
    const auto decoded = ActivityStats::fromJson(stats.toJson());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, stats);
    QJsonObject missing = stats.toJson();
    missing.remove(QStringLiteral("taskListsCount"));
    EXPECT_FALSE(ActivityStats::fromJson(missing).has_value());

    const DailyActivityData day{QUuid::createUuid(), QDate(2024, 3, 1).startOfDay(), 10, 5, 1, 4};
    EXPECT_EQ(DailyActivityData::fromJson(day.toJson()), day);
    // Two days that differ only by id compare unequal, so equality includes the id.
    DailyActivityData sameFigures = day;
    sameFigures.id = QUuid::createUuid();
    EXPECT_NE(sameFigures, day);
}

} // namespace
