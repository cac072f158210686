#pragma once

#include "activity/DailyActivityData.h"

#include <QDate>
#include <QList>
#include <QWidget>

// The daily bar chart of dictated words: one bar per day over the last `days` days ending today
// (days without a row are empty), at most `maxBars` bars, `chartHeight` pixels tall plus a row of
// day labels, with an optional legend. An empty list shows a short note instead of bars.
class ActivityDailyChart : public QWidget {
    Q_OBJECT
public:
    ActivityDailyChart(const QList<DailyActivityData>& data, int days, bool showsLegend, int chartHeight, int maxBars,
                       QWidget* parent = nullptr);

    void setData(const QList<DailyActivityData>& data);
    const QList<DailyActivityData>& data() const { return m_data; }
    // The day the chart ends on (today unless set).
    void setLastDay(const QDate& day);

    // The bars as drawn: day and words, oldest first.
    struct Bar {
        QDate day;
        qint64 words = 0;
    };
    QList<Bar> bars() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<DailyActivityData> m_data;
    int m_days;
    bool m_showsLegend;
    int m_chartHeight;
    int m_maxBars;
    QDate m_lastDay;
};
