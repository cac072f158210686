/*
 * Tests the activity dashboard page. A fixture builds notes and activity managers over one store
 * environment, with the clock fixed at noon today. It records dictations both as history rows and
 * as statistics, and gives each page a fresh view model in an English locale. The tests check the
 * time-saved format, check that the figures and the chart reload when the statistics store
 * announces a change, check that narrow widths wrap the figure grid without clipping any text, and
 * check that light and dark renders save images with no clipped text and no unnamed controls.
 */
#include "ScreenRender.h"
#include "StoreEnvironment.h"

#include "activity/ActivityManager.h"
#include "activity/DashboardViewModel.h"
#include "activity/views/ActivityDailyChart.h"
#include "notes/NotesManager.h"
#include "names/NotificationNames.h"
#include "storage/LocalTranscription.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "ui/kit/AdaptiveGrid.h"
#include "ui/kit/GlassCapsuleButton.h"
#include "ui/kit/KitLabel.h"
#include "activity/views/QuillvoiceDashboard.h"

#include <gtest/gtest.h>

#include <QTest>

using testsupport::waitUntil;

namespace {

// Joins `count` copies of "word` with single spaces, so words(120) holds exactly 120 words; a
// count of 0 gives an empty string.
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("word");
    return list.join(QLatin1Char(' '));
}

class DashboardTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so `notes` exists before `activity` takes it by
    // reference, and `history` shares the same database.
    DashboardTest()
        : notes(*env.database, env.worker, env.defaults, env.notifications, env.time.clock())
        , activity(*env.database, env.worker, env.defaults, env.notifications, notes, env.time.clock())
    {
        // Pins the clock to today's noon, so every dictation falls on the current day and stays
        // clear of midnight.
        env.time.set(QDateTime(QDate::currentDate(), QTime(12, 0), Qt::LocalTime));
    }

    // A dictation as the application keeps it: a history row, then the statistics.
    void dictate(const QString& text, double duration)
    {
        LocalTranscription entry;
        entry.id = QUuid::createUuid();
        entry.text = text;
        entry.duration = duration;
        entry.source = TranscriptionSource::local;
        entry.createdAt = env.time.now();
        entry.updatedAt = env.time.now();
        history.saveTranscription(entry);
        activity.recordTranscription(text, duration);
    }

    std::unique_ptr<DashboardViewModel> model()
    {
        // Each call gives a new view model bound to the fixture's managers; the English locale
        // makes grouping use commas, which the later "12,345" and "457,400" checks rely on.
        return std::make_unique<DashboardViewModel>(activity, env.worker, env.notifications, QLocale(QLocale::English));
    }

    testsupport::StoreEnvironment env;
    NotesManager notes;
    ActivityManager activity;
    LocalTranscriptionDatabase history{*env.database};
};

TEST(DashboardTimeSaved, MinutesBelowAnHourThenWholeHours)
{
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {{0, "0m"}, {59, "0m"}, {60, "1m"}, {3599, "59m"}, {3600, "1h"}, {5400, "1h"}, {7199, "1h"}, {90000, "25h"}};
    for (const auto& c : cases)
        EXPECT_EQ(DashboardViewModel::timeSavedText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST_F(DashboardTest, FiguresComeFromTheStatisticsStoreAndFollowItsAnnouncements)
{
    int historyClicks = 0;
    int settingsClicks = 0;
    // The aiEdit and settings buttons share one counter, so clicking all three buttons leaves
    // settingsClicks at 2.
    QuillvoiceDashboard page(model(), [&] { ++historyClicks; }, [&] { ++settingsClicks; }, [&] { ++settingsClicks; });
    // Nothing recorded: zeros and an empty chart.
    EXPECT_EQ(page.wordsValue()->text(), QStringLiteral("0"));
    EXPECT_EQ(page.timeSavedValue()->text(), QStringLiteral("0m"));
    page.resize(900, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.model().isLoading(); }));
    EXPECT_EQ(page.transcriptionsValue()->text(), QStringLiteral("0"));
    EXPECT_TRUE(page.chart()->data().isEmpty());

    // A dictation is recorded while the page is shown: its announcement reloads the figures.
    dictate(words(120), 30.0);
    ASSERT_TRUE(waitUntil([&] { return page.transcriptionsValue()->text() == QLatin1String("1"); }));
    // The unified count may exceed the dictation's own words, hence the >= 120 check, while the
    // chart's entry for today holds exactly 120.
    const ActivityStats unified = activity.getUnifiedStats();
    EXPECT_EQ(page.wordsValue()->text(), QString::number(unified.wordCount));
    EXPECT_GE(unified.wordCount, 120);
    ASSERT_TRUE(waitUntil([&] { return page.chart()->data().size() == 1; }));
    EXPECT_EQ(page.chart()->chartData().constLast().wordCount, 120);
    // data() keeps only days that have dictations, while chartData() spans 14 days and ends with
    // today.
    EXPECT_EQ(page.chart()->chartData().size(), 14);
    const qint64 saved = page.model().stats().timeSavedBreakdown.totalSeconds;
    EXPECT_GT(saved, 0);
    EXPECT_EQ(page.timeSavedValue()->text(), DashboardViewModel::timeSavedText(saved));

    // Larger figures: grouping in the locale, whole hours past an hour.
    ActivityStats stats = activity.getStats();
    // Offsets the stored count by the gap between the unified and stored counts, so the shown
    // unified figure becomes 12345; for example, unified 125 and stored 120 make the stored count
    // 12340.
    stats.wordCount = 12345 - (unified.wordCount - stats.wordCount);
    activity.updateStats(stats);
    TimeSavedBreakdown breakdown = stats.timeSavedBreakdown;
    // The same offset applied to seconds makes the shown total 5400, which the whole-hour rule
    // turns into "1h".
    breakdown.totalSeconds = 5400 - (saved - stats.timeSavedBreakdown.totalSeconds);
    activity.updateTimeSaved(breakdown.totalSeconds, breakdown);
    // The page is waited on only after this announcement, which makes the model reload the updated
    // figures.
    env.notifications.post(QLatin1String(NotificationNames::dailyActivityUpdated));
    ASSERT_TRUE(waitUntil([&] { return page.wordsValue()->text() == QLatin1String("12,345"); }));
    EXPECT_EQ(page.timeSavedValue()->text(), QStringLiteral("1h"));

    // The three buttons lead where the shell says.
    QTest::mouseClick(page.findChild<GlassCapsuleButton*>(QStringLiteral("dashboard.history")), Qt::LeftButton);
    QTest::mouseClick(page.findChild<GlassCapsuleButton*>(QStringLiteral("dashboard.aiEdit")), Qt::LeftButton);
    QTest::mouseClick(page.findChild<GlassCapsuleButton*>(QStringLiteral("dashboard.settings")), Qt::LeftButton);
    EXPECT_EQ(historyClicks, 1);
    EXPECT_EQ(settingsClicks, 2);
}

TEST_F(DashboardTest, ANarrowPageWrapsTheFiguresAndButtons)
{
    QuillvoiceDashboard page(model(), {}, {}, {});
    auto* figures = page.findChild<AdaptiveGrid*>(QStringLiteral("dashboard.figures"));
    page.resize(1000, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.model().isLoading(); }));
    EXPECT_EQ(figures->columnCount(), 3);
    page.resize(420, 800);
    ASSERT_TRUE(waitUntil([&] { return figures->columnCount() == 2; }));
    EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&page)), "");
}

// A long-time user's figures keep every digit at every width the page gets: a figure that does
// not fit beside the others takes a row of its own.
TEST_F(DashboardTest, LargeFiguresKeepEveryDigitAtEveryWidth)
{
    // The time saved first: it makes the statistics row the word count is written to.
    ActivityStats stats = activity.getStats();
    TimeSavedBreakdown breakdown = stats.timeSavedBreakdown;
    // 9876 hours in seconds, shown as "9876h" because whole hours are never abbreviated further.
    breakdown.totalSeconds = 9'876 * 3600;
    activity.updateTimeSaved(breakdown.totalSeconds, breakdown);
    stats = activity.getStats();
    stats.wordCount = 457400;
    activity.updateStats(stats);

    QuillvoiceDashboard page(model(), {}, {}, {});
    page.resize(900, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.wordsValue()->text() == QLatin1String("457,400"); }));
    EXPECT_EQ(page.timeSavedValue()->text(), QStringLiteral("9876h"));
    // Steps the width from 420 to 1000 in tens, processing events instead of waiting, and tags any
    // failure with the width that clipped.
    for (int width = 420; width <= 1000; width += 10) {
        page.resize(width, 800);
        testsupport::processEvents();
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&page)), "") << width;
    }
}

TEST_F(DashboardTest, RendersInLightAndDark)
{
    // Dictates on every other day of the last fourteen, adding 25 words per day back: day 0 has 40
    // words, day 12 has 340.
    for (int day = 0; day < 14; day += 2) {
        env.time.set(QDateTime(QDate::currentDate().addDays(-day), QTime(12, 0), Qt::LocalTime));
        dictate(words(40 + day * 25), 20.0);
    }
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QuillvoiceDashboard page(model(), {}, {}, {});
        KitAppearance::apply(&page, appearance);
        page.resize(848, 660);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return !page.model().isLoading() && !page.chart()->data().isEmpty(); }));
        page.grab();
        const QString suffix = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(screenrender::savePng(&page, QStringLiteral("dashboard-%1.png").arg(suffix)));
        // The @2x image is saved at a scale of 2.0 from the same page.
        EXPECT_TRUE(screenrender::savePng(&page, QStringLiteral("dashboard-%1@2x.png").arg(suffix), 2.0));
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&page)), "");
        EXPECT_EQ(screenrender::listed(screenrender::unnamedControls(&page)), "");
    }
}

} // namespace
