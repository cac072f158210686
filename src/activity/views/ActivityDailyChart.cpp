#include "activity/views/ActivityDailyChart.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int labelGap = 6;
QFont labelFont() { return AppTheme::font(11); }
} // namespace

ActivityDailyChart::ActivityDailyChart(const QList<DailyActivityData>& data, int days, bool showsLegend, int chartHeight, int maxBars,
                                       QWidget* parent)
    : QWidget(parent)
    , m_data(data)
    , m_days(std::max(1, days))
    , m_showsLegend(showsLegend)
    , m_chartHeight(chartHeight)
    , m_maxBars(std::max(1, maxBars))
{
    setObjectName(QStringLiteral("activityDailyChart"));
    setAccessibleName(tr("Words per day"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActivityDailyChart::setData(const QList<DailyActivityData>& data)
{
    m_data = data;
    updateGeometry();
    update();
}

void ActivityDailyChart::setLastDay(const QDate& day)
{
    m_lastDay = day;
    update();
}

QList<ActivityDailyChart::Bar> ActivityDailyChart::bars() const
{
    QHash<QDate, qint64> words;
    for (const DailyActivityData& day : m_data)
        words[day.date.date()] += day.wordCount;
    const QDate last = m_lastDay.isValid() ? m_lastDay : QDate::currentDate();
    const int count = std::min(m_days, m_maxBars);
    QList<Bar> bars;
    for (int offset = count - 1; offset >= 0; --offset) {
        const QDate day = last.addDays(-offset);
        bars << Bar{day, words.value(day)};
    }
    return bars;
}

QSize ActivityDailyChart::sizeHint() const
{
    const int legend = m_showsLegend ? QFontMetrics(labelFont()).height() + labelGap : 0;
    return QSize(320, m_chartHeight + labelGap + QFontMetrics(labelFont()).height() + legend);
}

QSize ActivityDailyChart::minimumSizeHint() const
{
    return QSize(160, sizeHint().height());
}

void ActivityDailyChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QColor ink = LoftPalette::primaryText().resolve(appearance);
    const QColor faint = LoftPalette::secondaryText().resolve(appearance);
    const QFontMetrics metrics(labelFont());
    painter.setFont(labelFont());

    int top = 0;
    if (m_showsLegend) {
        painter.setPen(faint);
        painter.drawText(QRect(0, 0, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, tr("Words per day"));
        top = metrics.height() + labelGap;
    }
    const QRectF plot(0, top, width(), m_chartHeight);
    const QList<Bar> all = bars();
    const qint64 most = std::max_element(all.begin(), all.end(), [](const Bar& a, const Bar& b) { return a.words < b.words; })->words;

    // The baseline, and the note when there is nothing to show.
    painter.setPen(QPen(LoftPalette::hairline().resolve(appearance), 1));
    painter.drawLine(QPointF(plot.left(), plot.bottom() - 0.5), QPointF(plot.right(), plot.bottom() - 0.5));
    if (m_data.isEmpty() || most == 0) {
        painter.setPen(faint);
        painter.drawText(plot, Qt::AlignCenter, m_days == 1 ? tr("No dictation today") : tr("No dictation in the last %1 days").arg(m_days));
    }

    const qreal slot = plot.width() / all.size();
    const qreal barWidth = std::max(2.0, slot * 0.56);
    const int labelEvery = std::max(1, static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("00 ")) / slot)));
    for (int index = 0; index < all.size(); ++index) {
        const Bar& bar = all.at(index);
        const qreal x = plot.left() + index * slot + (slot - barWidth) / 2.0;
        if (most > 0 && bar.words > 0) {
            const qreal height = std::max(3.0, (plot.height() - 4) * static_cast<qreal>(bar.words) / most);
            KitPainter::fill(painter, KitPainter::rounded(QRectF(x, plot.bottom() - height, barWidth, height), std::min(4.0, barWidth / 2)),
                             AppTheme::withOpacity(ink, 0.85));
        }
        if ((all.size() - 1 - index) % labelEvery == 0) {
            painter.setPen(faint);
            painter.drawText(QRectF(plot.left() + index * slot - slot, plot.bottom() + labelGap, slot * 3, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, QString::number(bar.day.day()));
        }
    }
}
