#include "ScreenRender.h"
#include "TestSupport.h"

#include "activity/views/ActivityDailyChart.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"

#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QTimeZone>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

DailyActivityData day(const QDateTime& date, qint64 words)
{
    return DailyActivityData{QUuid::createUuid(), date, words, words / 2, 1, 10};
}

// Berlin moves its clocks forward on 29 March 2026: the window crosses a 23-hour day.
const QTimeZone berlin("Europe/Berlin");
const QDateTime now(QDate(2026, 4, 5), QTime(9, 30), berlin);

TEST(ActivityDailyChartData, FourteenDaysEndingTodayFilledWithZeros)
{
    const QList<DailyActivityData> empty = ActivityDailyChart::chartData({}, now);
    ASSERT_EQ(empty.size(), 14);
    for (qsizetype index = 0; index < empty.size(); ++index) {
        EXPECT_EQ(empty[index].date.date(), QDate(2026, 4, 5).addDays(index - 13)) << index;
        EXPECT_EQ(empty[index].date.time(), QTime(9, 30)) << index;
        EXPECT_EQ(empty[index].wordCount + empty[index].timeSavedSeconds + empty[index].transcriptionsCount
                      + empty[index].recordingTimeSeconds,
                  0);
    }
    EXPECT_EQ(ActivityDailyChart::yAxisMaximum(empty), 100);

    // Three days with words (the store's midnight dates, one across the clock change), a day 20
    // days back and one late tonight.
    const DailyActivityData first = day(QDate(2026, 3, 23).startOfDay(berlin), 40);
    const DailyActivityData change = day(QDate(2026, 3, 29).startOfDay(berlin), 250);
    const DailyActivityData late = day(QDateTime(QDate(2026, 4, 5), QTime(23, 59), berlin), 7);
    const DailyActivityData old = day(QDate(2026, 3, 16).startOfDay(berlin), 5000);
    const QList<DailyActivityData> entries = ActivityDailyChart::chartData({late, old, change, first}, now);
    ASSERT_EQ(entries.size(), 14);
    EXPECT_EQ(entries[0], first);
    EXPECT_EQ(entries[6], change);
    EXPECT_EQ(entries[13], late);
    int zeros = 0;
    for (const DailyActivityData& entry : entries)
        zeros += entry.wordCount == 0 ? 1 : 0;
    EXPECT_EQ(zeros, 11);
    // The old entry is not drawn and leaves the axis alone.
    EXPECT_EQ(ActivityDailyChart::yAxisMaximum(entries), 300);
}

TEST(ActivityDailyChartData, WordAxisEndsOnTheNextHundredAboveTheLargestDay)
{
    const struct {
        qint64 most;
        qint64 maximum;
    } cases[] = {{0, 100}, {1, 100}, {99, 100}, {100, 200}, {250, 300}, {1234, 1300}};
    for (const auto& c : cases) {
        const QList<DailyActivityData> entries{day(now, 3), day(now.addDays(-1), c.most)};
        EXPECT_EQ(ActivityDailyChart::yAxisMaximum(entries), c.maximum) << c.most;
    }
}

TEST(ActivityDailyChartData, DayLabelsAndTheSmoothLine)
{
    EXPECT_EQ(ActivityDailyChart::dayLabel(QDateTime(QDate(2026, 5, 5), QTime(0, 0)), QLocale(QLocale::English)),
              QStringLiteral("05 MAY"));

    // A lone busy day between quiet ones: the curve passes through every day and never dips below
    // 0 or rises above the busiest day.
    const QList<QPointF> points{{0, 0}, {1, 0}, {2, 500}, {3, 0}, {4, 0}, {5, 20}, {6, 400}};
    const QList<QPointF> curve = ActivityDailyChart::smoothCurve(points, 12);
    ASSERT_EQ(curve.size(), 6 * 12 + 1);
    for (qsizetype index = 0; index < points.size(); ++index)
        EXPECT_EQ(curve[index * 12], points[index]) << index;
    for (const QPointF& point : curve) {
        EXPECT_GE(point.y(), 0.0) << point.x();
        EXPECT_LE(point.y(), 500.0) << point.x();
    }
    for (qsizetype index = 1; index < curve.size(); ++index)
        EXPECT_GT(curve[index].x(), curve[index - 1].x());

    // Labels 30 wide, days 20 apart: every second one stays, today's first.
    QList<qreal> centres, widths;
    for (int day = 0; day < 14; ++day) {
        centres.append(20.0 * day);
        widths.append(30);
    }
    EXPECT_EQ(ActivityDailyChart::labelledDays(centres, widths, 8), (QList<int>{1, 3, 5, 7, 9, 11, 13}));
    EXPECT_EQ(ActivityDailyChart::labelledDays(centres, QList<qreal>(14, 10), 8).size(), 14);
}

TEST(ActivityDailyChartView, AlwaysFourteenDaysWithTheLegendWhenAsked)
{
    const QDateTime today = QDateTime::currentDateTime();
    // The callers' other values (7 days, 5 bars) change nothing.
    ActivityDailyChart chart({day(today, 120)}, 7, true, 140, 5);
    chart.setClock([today] { return today; });
    chart.resize(640, 260);
    chart.show();
    EXPECT_EQ(chart.dots()->count(), 14);
    EXPECT_EQ(chart.dots()->at(13), QPointF(13, 120));
    EXPECT_EQ(chart.wordAxis()->max(), 200);
    EXPECT_EQ(chart.wordAxis()->min(), 0);
    const QStringList labels = chart.dayAxis()->categoriesLabels();
    ASSERT_EQ(labels.size(), 14);
    EXPECT_EQ(labels.constLast(), ActivityDailyChart::dayLabel(today, QLocale()));
    // Wide enough for every day's label; a narrow chart keeps today's and drops crowded ones.
    EXPECT_EQ(chart.shownDayLabels(), labels);
    chart.resize(300, 260);
    testsupport::processEvents();
    const QStringList narrow = chart.shownDayLabels();
    EXPECT_LT(narrow.size(), 14);
    EXPECT_GE(narrow.size(), 3);
    EXPECT_EQ(narrow.constLast(), labels.constLast());
    EXPECT_EQ(chart.findChild<KitLabel*>(QStringLiteral("activityDailyChart.title"))->text(), QStringLiteral("Daily Activity"));
    auto* legend = chart.findChild<KitLabel*>(QStringLiteral("activityDailyChart.legend"));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->text(), QStringLiteral("Words"));
    // The legend sits at the right end of the header.
    EXPECT_GT(legend->geometry().right(), chart.width() - 10);

    ActivityDailyChart plain({}, 14, false, 140, 30);
    EXPECT_EQ(plain.findChild<KitLabel*>(QStringLiteral("activityDailyChart.legend")), nullptr);
    EXPECT_EQ(plain.dots()->count(), 14);
}

// The page hands the chart the same days again when only its other figures change, and the chart
// redraws when shown: the plot and the day axis are rebuilt only when what they show changes.
TEST(ActivityDailyChartView, TheSameDaysAgainLeaveThePlotAlone)
{
    QDateTime today = QDateTime::currentDateTime();
    const QList<DailyActivityData> data{day(today.addDays(-2), 80), day(today, 120)};
    ActivityDailyChart chart(data, 14, false, 140, 30);
    chart.setClock([&today] { return today; });
    chart.resize(640, 260);
    chart.show();
    testsupport::processEvents();
    QSignalSpy dots(chart.dots(), &QXYSeries::pointsReplaced);
    QSignalSpy days(chart.dayAxis(), &QCategoryAxis::categoriesChanged);

    chart.setData(data);
    chart.hide();
    chart.show();
    testsupport::processEvents();
    EXPECT_EQ(dots.count(), 0);
    EXPECT_EQ(days.count(), 0);

    // New counts on the same days: the plot follows, the day labels stay.
    chart.setData({day(today.addDays(-2), 80), day(today, 450)});
    EXPECT_EQ(dots.count(), 1);
    EXPECT_EQ(days.count(), 0);
    EXPECT_EQ(chart.dots()->at(13), QPointF(13, 450));
    EXPECT_EQ(chart.wordAxis()->max(), 500);

    // A day later the window moves on.
    today = today.addDays(1);
    chart.setData({day(today.addDays(-3), 80), day(today.addDays(-1), 450)});
    EXPECT_EQ(dots.count(), 2);
    EXPECT_GE(days.count(), 1);
    EXPECT_EQ(chart.dayAxis()->categoriesLabels().constLast(), ActivityDailyChart::dayLabel(today, QLocale()));
    EXPECT_EQ(chart.dots()->at(12), QPointF(12, 450));
    EXPECT_EQ(chart.dots()->at(13), QPointF(13, 0));
}

// A day at the top of the word axis keeps its whole dot: the part above the plot's top edge is
// drawn too, not cut off with the plot.
TEST(ActivityDailyChartView, TheHighestDayKeepsItsWholeDot)
{
    const QDateTime today = QDateTime::currentDateTime();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget backdrop;
        KitAppearance::apply(&backdrop, appearance);
        backdrop.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&backdrop);
        // 99 words on the axis of 0 to 100: its dot's centre lies just under the top edge.
        auto* chart = new ActivityDailyChart({day(today.addDays(-6), 99), day(today, 40)}, 14, false, 140, 30, &backdrop);
        chart->setClock([today] { return today; });
        layout->addWidget(chart);
        backdrop.resize(700, 280);
        backdrop.show();
        testsupport::processEvents();
        ASSERT_EQ(chart->wordAxis()->max(), 100);
        const QPointF scene = chart->chart()->mapToPosition(QPointF(7, 99));
        const QPoint centre = chart->chartView()->mapTo(&backdrop, chart->chartView()->mapFromScene(scene));
        const int plotTop = chart->chartView()->mapTo(&backdrop, chart->chartView()->mapFromScene(chart->chart()->plotArea().topLeft())).y();
        const QImage picture = backdrop.grab().toImage();
        const QColor ink = LoftPalette::primaryText().resolve(appearance);
        const QColor ground = picture.pixelColor(2, 2);
        // Rows above the plot's top edge, within the dot: drawn in the ink, as the rows below it are.
        const qreal radius = chart->dots()->markerSize() / 2;
        ASSERT_LT(centre.y() - plotTop, radius - 2) << "the dot must reach over the edge for this test";
        int inked = 0;
        for (int y = int(centre.y() - radius + 1); y < plotTop; ++y) {
            const QColor shown = picture.pixelColor(centre.x(), y);
            inked += screenrender::contrast(shown, ground) > screenrender::contrast(ink, ground) * 0.6 ? 1 : 0;
        }
        EXPECT_GE(inked, plotTop - int(centre.y() - radius + 1) - 1) << (appearance == Appearance::dark ? "dark" : "light");
    }
}

TEST(ActivityDailyChartView, RendersNoneSomeAndEveryDayInLightAndDark)
{
    const QDateTime today = QDateTime::currentDateTime();
    QList<DailyActivityData> three{day(today, 80), day(today.addDays(-4), 420), day(today.addDays(-9), 1234)};
    QList<DailyActivityData> all;
    for (int offset = 0; offset < 14; ++offset)
        all.append(day(today.addDays(-offset), 30 + (offset * 97) % 400));
    const struct {
        const char* name;
        QList<DailyActivityData> data;
    } cases[] = {{"0", {}}, {"3", three}, {"14", all}};
    for (const auto& c : cases) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            QWidget backdrop;
            KitAppearance::apply(&backdrop, appearance);
            backdrop.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&backdrop);
            auto* chart = new ActivityDailyChart(c.data, 14, true, 140, 30, &backdrop);
            layout->addWidget(chart);
            backdrop.resize(700, 280);
            backdrop.show();
            testsupport::processEvents();
            const QString name = QStringLiteral("daily-chart-%1-%2")
                                     .arg(QString::fromLatin1(c.name), appearance == Appearance::dark ? QStringLiteral("dark")
                                                                                                      : QStringLiteral("light"));
            EXPECT_TRUE(screenrender::savePng(&backdrop, name + QStringLiteral(".png")));
            EXPECT_TRUE(screenrender::savePng(&backdrop, name + QStringLiteral("@2x.png"), 2.0));
            EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&backdrop) + screenrender::unnamedControls(&backdrop)), "");
        }
    }
}

} // namespace
