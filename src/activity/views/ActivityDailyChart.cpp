#include "activity/views/ActivityDailyChart.h"

#include "platform/UuidText.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QHash>
#include <QLineSeries>
#include <QLinearGradient>
#include <QLocale>
#include <QScatterSeries>
#include <QTimeZone>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Points drawn between two days: enough for a smooth curve at any width the pages give the chart.
constexpr int samplesPerDay = 12;

// The filled dot of the legend.
class LegendDot : public QWidget {
public:
    explicit LegendDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LoftPalette::primaryText().resolve(KitPainter::appearance(this)));
        painter.drawEllipse(QRectF(rect()));
    }
};

// How many marks the word axis gets over 0 … maximum (a whole number of hundreds): a mark at every
// hundred up to 500, else at every whole fraction of the range that falls on a hundred, at most 6.
int wordMarks(qint64 maximum)
{
    const qint64 hundreds = maximum / 100;
    if (hundreds <= 5)
        return static_cast<int>(hundreds) + 1;
    for (const qint64 parts : {5, 4, 3, 2}) {
        if (hundreds % parts == 0)
            return static_cast<int>(parts) + 1;
    }
    return 2;
}

} // namespace

// The days' labels under the plot, each centred on its day's mark. The chart's own axis would cut
// labels short where they crowd; this row drops every label that would touch its neighbour
// instead, counting back from today.
class ActivityDailyChart::DayLabels : public QWidget {
public:
    explicit DayLabels(ActivityDailyChart* chart)
        : QWidget(chart)
        , m_chart(chart)
    {
        setObjectName(QStringLiteral("activityDailyChart.days"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(QFontMetrics(font()).height() + 6);
    }

    struct Placed {
        QString text;
        qreal centre;
    };

    QList<Placed> placed() const
    {
        const QStringList labels = m_chart->m_dayAxis->categoriesLabels();
        const QFontMetrics metrics(font());
        QList<qreal> centres, widths;
        for (qsizetype index = 0; index < labels.size(); ++index) {
            const QPointF scene = m_chart->m_chart->mapToPosition(QPointF(static_cast<double>(index), 0), m_chart->m_line);
            const QPoint inView = m_chart->m_view->mapFromScene(scene);
            centres.append(mapFrom(m_chart, m_chart->m_view->mapTo(m_chart, inView)).x());
            widths.append(metrics.horizontalAdvance(labels[index]));
        }
        QList<Placed> result;
        for (const int index : labelledDays(centres, widths, 8))
            result.append(Placed{labels[index], centres[index]});
        return result;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(LoftPalette::tertiaryText().resolve(KitPainter::appearance(this)));
        const QFontMetrics metrics(font());
        for (const Placed& label : placed()) {
            const qreal width = metrics.horizontalAdvance(label.text);
            painter.drawText(QRectF(label.centre - width / 2 - 1, 0, width + 2, height()), Qt::AlignHCenter | Qt::AlignTop, label.text);
        }
    }

private:
    ActivityDailyChart* m_chart;
};

// The dots of the days, drawn over the plot rather than in it: the chart cuts what it draws at
// the plot's edges, which would halve the dot of a day at the top of the word axis.
class ActivityDailyChart::DayDots : public QWidget {
public:
    explicit DayDots(ActivityDailyChart* chart)
        : QWidget(chart)
        , m_chart(chart)
    {
        setObjectName(QStringLiteral("activityDailyChart.dots"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Over the plot's view, with room for half a dot on every side.
    void place()
    {
        const int margin = int(std::ceil(m_chart->m_dots->markerSize() / 2)) + 1;
        setGeometry(m_chart->m_view->geometry().adjusted(-margin, -margin, margin, margin));
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LoftPalette::primaryText().resolve(KitPainter::appearance(this)));
        const qreal radius = m_chart->m_dots->markerSize() / 2;
        for (const QPointF& point : m_chart->m_dots->points()) {
            const QPointF scene = m_chart->m_chart->mapToPosition(point, m_chart->m_line);
            const QPointF inView = m_chart->m_view->viewportTransform().map(scene);
            const QPointF centre = inView + QPointF(m_chart->m_view->pos() - pos());
            painter.drawEllipse(centre, radius, radius);
        }
    }

private:
    ActivityDailyChart* m_chart;
};

ActivityDailyChart::ActivityDailyChart(const QList<DailyActivityData>& data, int, bool showsLegend, int chartHeight, int,
                                       QWidget* parent)
    : QWidget(parent)
    , m_data(data)
    , m_showsLegend(showsLegend)
    , m_chartHeight(chartHeight)
    , m_clock(systemClock())
{
    setObjectName(QStringLiteral("activityDailyChart"));
    setAccessibleName(tr("Daily Activity"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    m_title = new KitLabel(tr("Daily Activity"), AppTheme::font(18, QFont::DemiBold), LoftPalette::primaryText(), this);
    m_title->setObjectName(QStringLiteral("activityDailyChart.title"));
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (m_showsLegend) {
        auto* legend = new QHBoxLayout;
        legend->setSpacing(6);
        m_legendDot = new LegendDot(this);
        m_legendDot->setObjectName(QStringLiteral("activityDailyChart.legendDot"));
        legend->addWidget(m_legendDot, 0, Qt::AlignVCenter);
        m_legendText = new KitLabel(tr("Words"), AppTheme::captionFont(), LoftPalette::secondaryText(), this);
        m_legendText->setObjectName(QStringLiteral("activityDailyChart.legend"));
        legend->addWidget(m_legendText, 0, Qt::AlignVCenter);
        header->addLayout(legend);
    }
    column->addLayout(header);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setPlotAreaBackgroundVisible(false);
    // Room for the dots and the last day's label at the edges of the plot.
    m_chart->setMargins(QMargins(0, 8, 20, 0));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setBackgroundRoundness(0);

    m_areaUpper = new QLineSeries(m_chart);
    m_areaLower = new QLineSeries(m_chart);
    m_area = new QAreaSeries(m_areaUpper, m_areaLower);
    m_area->setName(tr("Words"));
    m_area->setPen(Qt::NoPen);
    m_line = new QLineSeries;
    m_line->setName(tr("Words"));
    m_dots = new QScatterSeries;
    m_dots->setName(tr("Words"));
    m_chart->addSeries(m_area);
    m_chart->addSeries(m_line);
    m_chart->addSeries(m_dots);

    m_dayAxis = new QCategoryAxis;
    m_dayAxis->setTitleText(QString());
    m_dayAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_dayAxis->setRange(0, shownDays - 1);
    m_wordAxis = new QValueAxis;
    m_wordAxis->setLabelFormat(QStringLiteral("%d"));
    m_chart->addAxis(m_dayAxis, Qt::AlignBottom);
    m_chart->addAxis(m_wordAxis, Qt::AlignLeft);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(m_area), static_cast<QAbstractSeries*>(m_line),
                                    static_cast<QAbstractSeries*>(m_dots)}) {
        series->attachAxis(m_dayAxis);
        series->attachAxis(m_wordAxis);
    }

    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("activityDailyChart.plot"));
    m_view->setAccessibleName(tr("Words per day over the last 14 days"));
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setBackgroundBrush(Qt::NoBrush);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setFixedHeight(m_chartHeight);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dayAxis->setLabelsVisible(false);
    m_labels = new DayLabels(this);
    m_labels->setFont(AppTheme::font(9));
    connect(m_chart, &QChart::plotAreaChanged, m_labels, qOverload<>(&QWidget::update));
    // The series keeps the points (and the framework's dot size); the overlay draws them.
    m_dots->setVisible(false);
    m_dotsOverlay = new DayDots(this);
    connect(m_chart, &QChart::plotAreaChanged, m_dotsOverlay, &DayDots::place);
    auto* plot = new QVBoxLayout;
    plot->setContentsMargins(0, 15, 0, 15);
    plot->setSpacing(2);
    plot->addWidget(m_view);
    plot->addWidget(m_labels);
    column->addLayout(plot);

    restyle();
    redraw();
}

void ActivityDailyChart::setData(const QList<DailyActivityData>& data)
{
    m_data = data;
    redraw();
}

void ActivityDailyChart::setClock(Clock clock)
{
    m_clock = std::move(clock);
    redraw();
}

QList<DailyActivityData> ActivityDailyChart::chartData(const QList<DailyActivityData>& data, const QDateTime& now)
{
    // Days are calendar days where `now` is: an entry belongs to the day its date falls on there.
    // The usual `now` is in local time, whose zone object would be read from the system on every
    // call: local dates are converted as local time instead.
    const bool local = now.timeSpec() == Qt::LocalTime;
    const QTimeZone zone = local ? QTimeZone() : now.timeZone();
    QHash<QDate, DailyActivityData> byDay;
    for (const DailyActivityData& entry : data)
        byDay.insert((local ? entry.date.toLocalTime() : entry.date.toTimeZone(zone)).date(), entry);
    QList<DailyActivityData> result;
    result.reserve(shownDays);
    for (int offset = -(shownDays - 1); offset <= 0; ++offset) {
        QDateTime date = now.addDays(offset);
        if (!date.isValid())
            date = now;
        const auto found = byDay.constFind(date.date());
        if (found != byDay.constEnd())
            result.append(*found);
        else
            result.append(DailyActivityData{UuidText::make(), date, 0, 0, 0, 0});
    }
    return result;
}

QList<DailyActivityData> ActivityDailyChart::chartData() const
{
    return chartData(m_data, m_clock());
}

qint64 ActivityDailyChart::yAxisMaximum(const QList<DailyActivityData>& entries)
{
    qint64 most = 0;
    for (const DailyActivityData& entry : entries)
        most = std::max(most, entry.wordCount);
    return (most / 100 + 1) * 100;
}

QString ActivityDailyChart::dayLabel(const QDateTime& date, const QLocale& locale)
{
    return locale.toString(date.date(), QStringLiteral("dd MMM")).toUpper();
}

QList<QPointF> ActivityDailyChart::smoothCurve(const QList<QPointF>& points, int samples)
{
    const qsizetype count = points.size();
    if (count < 3 || samples < 1)
        return points;
    // Fritsch–Carlson tangents: 0 at a peak, a valley or a flat step, else a weighted harmonic
    // mean of the neighbouring slopes, which keeps each piece within its two end values.
    QList<double> widths(count - 1), slopes(count - 1), tangents(count);
    for (qsizetype i = 0; i + 1 < count; ++i) {
        widths[i] = points[i + 1].x() - points[i].x();
        slopes[i] = (points[i + 1].y() - points[i].y()) / widths[i];
    }
    tangents[0] = slopes[0];
    tangents[count - 1] = slopes[count - 2];
    for (qsizetype i = 1; i + 1 < count; ++i) {
        const double before = slopes[i - 1], after = slopes[i];
        if (before * after <= 0) {
            tangents[i] = 0;
            continue;
        }
        const double h0 = widths[i - 1], h1 = widths[i];
        tangents[i] = 3 * (h0 + h1) / ((2 * h1 + h0) / before + (h1 + 2 * h0) / after);
    }
    // The end tangents must not overshoot either.
    for (const qsizetype end : {qsizetype(0), count - 1}) {
        const double slope = end == 0 ? slopes[0] : slopes[count - 2];
        if (slope == 0 || tangents[end] * slope < 0)
            tangents[end] = 0;
        else if (std::abs(tangents[end]) > 3 * std::abs(slope))
            tangents[end] = 3 * slope;
    }

    QList<QPointF> curve;
    curve.reserve((count - 1) * samples + 1);
    for (qsizetype i = 0; i + 1 < count; ++i) {
        const double h = widths[i];
        const double y0 = points[i].y(), y1 = points[i + 1].y();
        for (int step = 0; step < samples; ++step) {
            const double t = static_cast<double>(step) / samples;
            const double t2 = t * t, t3 = t2 * t;
            const double y = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * tangents[i] + (-2 * t3 + 3 * t2) * y1
                             + (t3 - t2) * h * tangents[i + 1];
            curve.append(QPointF(points[i].x() + t * h, y));
        }
    }
    curve.append(points.constLast());
    return curve;
}

void ActivityDailyChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void ActivityDailyChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    redraw();
}

void ActivityDailyChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_dotsOverlay->place();
}

void ActivityDailyChart::redraw()
{
    const QList<DailyActivityData> entries = chartData();
    QList<QPointF> points;
    points.reserve(entries.size());
    for (qsizetype index = 0; index < entries.size(); ++index)
        points.append(QPointF(static_cast<double>(index), static_cast<double>(entries.at(index).wordCount)));
    QStringList labels;
    const QLocale locale;
    for (const DailyActivityData& entry : entries)
        labels.append(dayLabel(entry.date, locale));
    // The page hands the same days again when only its other figures change, and a chart is
    // redrawn when shown: rebuilding the plot and its axis then would draw the same picture.
    if (points == m_dots->points() && labels == m_dayAxis->categoriesLabels())
        return;

    const QList<QPointF> curve = smoothCurve(points, samplesPerDay);
    QList<QPointF> floor;
    floor.reserve(curve.size());
    for (const QPointF& point : curve)
        floor.append(QPointF(point.x(), 0));
    m_areaUpper->replace(curve);
    m_areaLower->replace(floor);
    m_line->replace(curve);
    m_dots->replace(points);
    m_dotsOverlay->update();

    if (labels != m_dayAxis->categoriesLabels())
        labelDays(labels);

    const qint64 maximum = yAxisMaximum(entries);
    m_wordAxis->setTickCount(wordMarks(maximum));
    m_wordAxis->setRange(0, static_cast<double>(maximum));
}

void ActivityDailyChart::labelDays(const QStringList& labels)
{
    for (const QString& label : m_dayAxis->categoriesLabels())
        m_dayAxis->remove(label);
    m_dayAxis->setStartValue(0);
    for (qsizetype index = 0; index < labels.size(); ++index)
        m_dayAxis->append(labels.at(index), static_cast<double>(index));
    m_dayAxis->setRange(0, std::max<qsizetype>(labels.size(), 2) - 1);
    m_labels->update();
}

QList<int> ActivityDailyChart::labelledDays(const QList<qreal>& centres, const QList<qreal>& widths, qreal gap)
{
    // Today always keeps its label; going back, a day keeps its label when it clears the last one
    // kept, so labels never run into each other or get cut short.
    QList<int> kept;
    qreal leftEdge = 0;
    for (qsizetype index = centres.size() - 1; index >= 0; --index) {
        const qreal right = centres[index] + widths[index] / 2;
        if (!kept.isEmpty() && right + gap > leftEdge)
            continue;
        kept.prepend(static_cast<int>(index));
        leftEdge = centres[index] - widths[index] / 2;
    }
    return kept;
}

void ActivityDailyChart::restyle()
{
    const Appearance appearance = KitPainter::appearance(this);
    const QColor ink = LoftPalette::primaryText().resolve(appearance);
    const QColor faint = LoftPalette::tertiaryText().resolve(appearance);
    const QColor grid = AppTheme::withOpacity(LoftPalette::secondaryText().resolve(appearance), 0.08);

    QLinearGradient shade(QPointF(0, 0), QPointF(0, 1));
    shade.setCoordinateMode(QGradient::ObjectBoundingMode);
    shade.setColorAt(0, AppTheme::withOpacity(ink, 0.2));
    shade.setColorAt(1, AppTheme::withOpacity(ink, 0.02));
    m_area->setBrush(shade);
    QPen line(ink, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    line.setMiterLimit(10);
    m_line->setPen(line);
    m_dots->setColor(ink);
    m_dots->setBorderColor(ink);

    QFont labels = AppTheme::font(9);
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(m_dayAxis), static_cast<QAbstractAxis*>(m_wordAxis)}) {
        axis->setGridLinePen(QPen(grid, 1));
        axis->setLinePen(QPen(AppTheme::withOpacity(LoftPalette::secondaryText().resolve(appearance), 0.3), 1));
        axis->setLabelsFont(labels);
        axis->setLabelsColor(faint);
    }
    if (m_legendDot)
        m_legendDot->update();
    m_labels->update();
    m_dotsOverlay->update();
}

QStringList ActivityDailyChart::shownDayLabels() const
{
    QStringList texts;
    for (const DayLabels::Placed& label : m_labels->placed())
        texts.append(label.text);
    return texts;
}

#include "moc_ActivityDailyChart.cpp"
