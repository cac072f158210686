#pragma once

#include "activity/DailyActivityData.h"
#include "platform/Clock.h"

#include <QList>
#include <QPointF>
#include <QWidget>

class KitLabel;
class QAreaSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The words dictated per day over the 14 days that end today: a smooth line with a dot per day
// over a softly shaded area, under the title "Daily Activity" and, when asked, the legend "Words".
// Days without an entry are drawn at 0; entries outside the 14 days are not drawn. `days` and
// `maxBars` are kept for the callers but change nothing: the chart always shows 14 days. The
// window is worked out again at every redraw (setData, showing, a change of appearance), so a
// chart left open past midnight moves on at its next one.
class ActivityDailyChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownDays = 14;

    ActivityDailyChart(const QList<DailyActivityData>& data, int days, bool showsLegend, int chartHeight, int maxBars,
                       QWidget* parent = nullptr);

    void setData(const QList<DailyActivityData>& data);
    const QList<DailyActivityData>& data() const { return m_data; }
    // Where "now" comes from (the wall clock unless set).
    void setClock(Clock clock);

    // The 14 plotted entries, oldest first, ending on the day of `now`: the caller's entry for a
    // day that has one, else a new zero entry dated that day at the time of day of `now`.
    static QList<DailyActivityData> chartData(const QList<DailyActivityData>& data, const QDateTime& now);
    QList<DailyActivityData> chartData() const;
    // The top of the word axis: the next whole hundred strictly above the largest count (99 gives
    // 100, 100 gives 200).
    static qint64 yAxisMaximum(const QList<DailyActivityData>& entries);
    // The label of a day under the plot: "dd MMM" in the locale, upper-cased ("05 MAY").
    static QString dayLabel(const QDateTime& date, const QLocale& locale);
    // A monotone cubic through the points (x strictly rising), `samples` points per segment: it
    // passes through every point and never leaves the range of two neighbours, so it does not dip
    // below 0 between days with words.
    static QList<QPointF> smoothCurve(const QList<QPointF>& points, int samples);
    // Which days keep their label under the plot, given each label's centre and width: today's,
    // and going back each one that stays `gap` clear of the last one kept.
    static QList<int> labelledDays(const QList<qreal>& centres, const QList<qreal>& widths, qreal gap);
    // The labels drawn under the plot now, oldest first.
    QStringList shownDayLabels() const;

    bool showsLegend() const { return m_showsLegend; }
    QChart* chart() const { return m_chart; }
    QChartView* chartView() const { return m_view; }
    QCategoryAxis* dayAxis() const { return m_dayAxis; }
    QValueAxis* wordAxis() const { return m_wordAxis; }
    QScatterSeries* dots() const { return m_dots; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class DayLabels;
    class DayDots;

    void redraw();
    void labelDays(const QStringList& labels);
    void restyle();

    QList<DailyActivityData> m_data;
    bool m_showsLegend;
    int m_chartHeight;
    Clock m_clock;
    KitLabel* m_title = nullptr;
    QWidget* m_legendDot = nullptr;
    KitLabel* m_legendText = nullptr;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QLineSeries* m_areaUpper = nullptr;
    QLineSeries* m_areaLower = nullptr;
    QAreaSeries* m_area = nullptr;
    QLineSeries* m_line = nullptr;
    QScatterSeries* m_dots = nullptr;
    QCategoryAxis* m_dayAxis = nullptr;
    QValueAxis* m_wordAxis = nullptr;
    DayLabels* m_labels = nullptr;
    DayDots* m_dotsOverlay = nullptr;
};
