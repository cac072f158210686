/*
 * Lays out and paints help reference rows: a tinted symbol at the left, a title, an optional
 * explanation and example split from the description, and an optional shortcut chip at the right.
 * The static rowGeometry computes every position and height for a given width, and both the lone
 * ReferenceRow widget and the ReferenceRowList use it, so size and paint always agree.
 * ReferenceRowList paints many rows in one widget. It first sizes each row from an estimate based
 * on counting line feeds. It then measures the real heights, both for rows as they are drawn and
 * in batches of 40 on a zero-interval timer. Whenever a measured height differs from the one in
 * use, it drops its cached totals and asks the layout again.
 */
#include "help/views/ReferenceRow.h"

#include "help/views/HelpWidgets.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Pixel measures shared by rowGeometry, estimatedRowHeight, minimumWidth and paint; changing one
// changes the others' results together.
constexpr int kOuter = 1;
constexpr int kPadV = 8;
constexpr int kPadH = 12;
constexpr int kIcon = 24;
constexpr int kIconTop = 2;
constexpr int kGap = 12;
constexpr int kChipPadH = 8;
constexpr int kChipPadV = 4;
constexpr int kChipIcon = 10;
constexpr int kLineGap = 2;

const QFont& titleFont()
{
    // Built once on first use and shared by every row.
    static const QFont font = AppTheme::font(14, QFont::Medium);
    return font;
}
const QFont& descriptionFont()
{
    static const QFont font = AppTheme::font(12);
    return font;
}
const QFont& chipFont()
{
    static const QFont font = [] {
        QFont mono = AppTheme::font(12, QFont::Medium);
        mono.setStyleHint(QFont::Monospace);
        // Both the style hint and the generic family name ask for a fixed-pitch face for shortcut
        // text.
        mono.setFamily(QStringLiteral("monospace"));
        return mono;
    }();
    return font;
}
// The height of one line of a font.
qreal lineHeight(const QFont& font)
{
    // Rounded up to whole pixels, as estimatedRowHeight adds up these per-line heights.
    return std::ceil(QFontMetricsF(font).lineSpacing());
}

// A text laid out in `width`, at most `maxLines` lines (0: as many as it needs), the last one cut
// with "…" when more would follow. Line feeds break lines.
struct Paragraph {
    QString text;
    QFont font;
    int maxLines = 0;

    // Lays out and, with a painter, draws at `origin`; answers the height.
    qreal run(qreal width, QPainter* painter = nullptr, QPointF origin = {}) const
    {
        const QFontMetricsF metrics(font);
        // Most texts of the page take one line: measured without laying them out.
        if (!painter && !text.contains(QLatin1Char('\n'))
            && (maxLines == 1 || text.isEmpty() || metrics.horizontalAdvance(text) <= width))
            return std::ceil(metrics.lineSpacing());
        QString shown = text;
        // QTextLayout breaks lines at U+2028 but not at a plain line feed, so each line feed is
        // swapped for it.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(shown, font);
        QTextOption option;
        // Words longer than the width are broken inside the word instead of running past the
        // column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal y = 0;
        layout.beginLayout();
        // Stops once the layout has maxLines lines, or sooner when the text runs out and
        // createLine returns an invalid line.
        while (maxLines <= 0 || layout.lineCount() < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            // Lines advance by the font's line spacing, not each line's own height, so every line
            // is the same height whatever glyphs it holds.
            y += metrics.lineSpacing();
        }
        layout.endLayout();
        if (!painter)
            return std::ceil(y);
        const int count = layout.lineCount();
        // Cut only when the line limit was reached and the last line ends before the text does.
        // Example: three lines of text with maxLines 2 draws line one normally, then the rest of
        // the text, ellipsised, on line two.
        const bool cut = count > 0 && maxLines > 0 && count == maxLines
            && layout.lineAt(count - 1).textStart() + layout.lineAt(count - 1).textLength() < shown.size();
        for (int i = 0; i < count; ++i) {
            const QTextLine line = layout.lineAt(i);
            if (i == count - 1 && cut) {
                QString rest = shown.mid(line.textStart());
                // The elided tail is drawn as a single line, so forced breaks inside it become
                // spaces.
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                painter->setFont(font);
                painter->drawText(QPointF(origin.x(), origin.y() + line.y() + metrics.ascent()),
                                  metrics.elidedText(rest, Qt::ElideRight, width));
            } else {
                // Drawn in the pen the caller set before calling, which is how paint colours the
                // title, explanation and example.
                line.draw(painter, origin);
            }
        }
        return std::ceil(y);
    }
};

// Positions in the row's own coordinates, with (0, 0) at the row's top-left corner; the heights
// are those found by Paragraph::run at the given widths.
struct RowGeometry {
    int height = 0;
    QRect icon;
    QRect chip;
    qreal columnX = 0;
    qreal columnWidth = 0;
    qreal descriptionWidth = 0;
    qreal titleHeight = 0;
    qreal explanationHeight = 0;
    qreal exampleHeight = 0;
};

QSize chipSize(const ReferenceRowData& data)
{
    // An invalid QSize means no chip; rowGeometry and minimumWidth check isValid for that.
    if (!data.shortcut)
        return QSize();
    const QFontMetricsF metrics(chipFont());
    const bool hasIcon = data.shortcutIcon.has_value();
    const qreal textWidth = metrics.horizontalAdvance(*data.shortcut);
    qreal content = textWidth;
    if (hasIcon)
        content += kChipIcon + (textWidth > 0 ? 4 : 0);
    const qreal height = std::max<qreal>(metrics.height(), kChipIcon);
    return QSize(int(std::ceil(content)) + 2 * kChipPadH, int(std::ceil(height)) + 2 * kChipPadV);
}

RowGeometry rowGeometry(const ReferenceRowData& data, const DescriptionParts& parts, int width)
{
    RowGeometry g;
    const int top = kOuter + kPadV;
    g.icon = QRect(kPadH, top + kIconTop, kIcon, kIcon);
    const QSize chip = chipSize(data);
    // The chip is pinned to the top right. The text column ends 12 pixels to its left, or at the
    // right padding when there is no chip.
    int right = width - kPadH;
    if (chip.isValid()) {
        g.chip = QRect(QPoint(right - chip.width(), top), chip);
        right = g.chip.left() - kGap;
    }
    g.columnX = kPadH + kIcon + kGap;
    // Clamped to at least 1 so that very narrow widths still give a positive layout width.
    // Example: width 480 with a 61-wide chip gives right = 468 − 61 − 12 = 395 and a column 395 −
    // 48 = 347 wide.
    g.columnWidth = std::max<qreal>(right - g.columnX, 1);
    g.descriptionWidth = std::max<qreal>(g.columnWidth - data.descriptionTrailingPadding, 1);
    // The title has no line limit; lineLimit applies only to the explanation and the example.
    g.titleHeight = Paragraph{data.title, titleFont(), 0}.run(g.columnWidth);
    const int lines = data.lineLimit.value_or(0);
    qreal column = g.titleHeight;
    if (parts.explanation) {
        g.explanationHeight = Paragraph{*parts.explanation, descriptionFont(), lines}.run(g.descriptionWidth);
        column += kLineGap + g.explanationHeight;
    }
    if (parts.example) {
        g.exampleHeight = Paragraph{*parts.example, descriptionFont(), lines}.run(g.descriptionWidth);
        column += kLineGap + g.exampleHeight;
    }
    // The row is as tall as the tallest of the icon (2 + 24), the chip and the text column, plus 9
    // above and 9 below.
    const qreal content = std::max({qreal(kIconTop + kIcon), qreal(chip.isValid() ? chip.height() : 0), column});
    g.height = int(std::ceil(content)) + 2 * (kOuter + kPadV);
    return g;
}

// The height of a row whose texts each take one line per line feed, the usual case: found without
// measuring any text.
int estimatedRowHeight(const ReferenceRowData& data, const DescriptionParts& parts)
{
    // Computed once: the fonts these come from are built once too.
    static const qreal title = lineHeight(titleFont());
    static const qreal line = lineHeight(descriptionFont());
    static const int chip = int(std::ceil(std::max<qreal>(QFontMetricsF(chipFont()).height(), kChipIcon))) + 2 * kChipPadV;
    const int limit = data.lineLimit.value_or(0);
    auto lines = [limit](const QString& text) {
        // Counts the line feeds plus one, capped at the limit when there is one. Example: one line
        // feed with limit 1 counts as one line.
        const int count = int(text.count(QLatin1Char('\n'))) + 1;
        return limit > 0 ? std::min(count, limit) : count;
    };
    // Lines that would wrap are not counted here, so a long text can make the estimate too short
    // until the row is measured.
    qreal column = title * lines(data.title);
    if (parts.explanation)
        column += kLineGap + line * lines(*parts.explanation);
    if (parts.example)
        column += kLineGap + line * lines(*parts.example);
    const qreal content = std::max({qreal(kIconTop + kIcon), qreal(data.shortcut ? chip : 0), column});
    return int(std::ceil(content)) + 2 * (kOuter + kPadV);
}

} // namespace

ReferenceRow::ReferenceRow(const ReferenceRowData& data, QWidget* parent)
    : QWidget(parent)
    , m_data(data)
{
    if (m_data.description)
        m_parts = HelpDirectory::splitDescription(*m_data.description);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row's height depends on the width it is given, so layouts call heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_data.title);
    QStringList spoken;
    if (m_data.description)
        spoken << *m_data.description;
    // A present but empty shortcut (a chip with only an icon) adds nothing to the spoken
    // description.
    if (m_data.shortcut && !m_data.shortcut->isEmpty())
        spoken << *m_data.shortcut;
    setAccessibleDescription(spoken.join(QLatin1Char('\n')));
}

QColor ReferenceRow::toneColor(RowTone tone, bool dark)
{
    switch (tone) {
    case RowTone::accent: return NamedColor::accent().resolve(dark ? Appearance::dark : Appearance::light);
    case RowTone::green: return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case RowTone::purple: return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    }
    // Only for a value outside the enumeration: an invalid colour.
    return QColor();
}

int ReferenceRow::heightFor(const ReferenceRowData& data, const DescriptionParts& parts, int width)
{
    return rowGeometry(data, parts, width).height;
}

int ReferenceRow::heightForWidth(int width) const
{
    // Layouts ask for a few widths over and over (the minimum, the one given).
    const auto cached = m_heights.constFind(width);
    // The cache holds one height per width ever asked for. changeEvent empties it when fonts or
    // style change the text measurements.
    if (cached != m_heights.cend())
        return cached.value();
    const int height = heightFor(m_data, m_parts, width);
    m_heights.insert(width, height);
    return height;
}

QSize ReferenceRow::sizeHint() const
{
    // 480 is the preferred width, and the preferred height is measured at that width.
    return QSize(480, heightForWidth(480));
}

int ReferenceRow::minimumWidth(const ReferenceRowData& data)
{
    const QSize chip = chipSize(data);
    return kPadH + kIcon + kGap + 80 + (chip.isValid() ? chip.width() + kGap : 0) + kPadH;
}

QSize ReferenceRow::minimumSizeHint() const
{
    // The height follows the width the layout gives (heightForWidth); the minimum only keeps the
    // row from being made narrower than its icon, chip and a little text.
    return QSize(minimumWidth(m_data), heightForWidth(sizeHint().width()));
}

void ReferenceRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_heights.clear();
    QWidget::changeEvent(event);
}

void ReferenceRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, m_data, m_parts, rect(), KitPainter::appearance(this), devicePixelRatioF());
}

void ReferenceRow::paint(QPainter& painter, const ReferenceRowData& data, const DescriptionParts& parts, const QRect& rect,
                         Appearance appearance, qreal devicePixelRatio)
{
    // Geometry is recomputed from the width on every paint, so the painted layout matches
    // heightFor for that width.
    const RowGeometry g = rowGeometry(data, parts, rect.width());
    const bool dark = appearance == Appearance::dark;
    const QColor accent = NamedColor::accent().resolve(appearance);
    // Saved and restored because the list paints many rows with one painter, each translated to
    // its own rectangle.
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);

    // The 16-pixel symbol is centred in the 24-pixel icon frame by an offset of 4 each way.
    painter.drawPixmap(g.icon.topLeft() + QPoint((kIcon - 16) / 2, (kIcon - 16) / 2),
                       helpSymbolPixmap(data.icon, 16, toneColor(data.tone, dark), devicePixelRatio));

    qreal y = kOuter + kPadV;
    painter.setPen(NamedColor::textPrimary().resolve(appearance));
    Paragraph{data.title, titleFont(), 0}.run(g.columnWidth, &painter, QPointF(g.columnX, y));
    y += g.titleHeight;
    const int lines = data.lineLimit.value_or(0);
    if (parts.explanation) {
        y += kLineGap;
        painter.setPen(NamedColor::textSecondary().resolve(appearance));
        Paragraph{*parts.explanation, descriptionFont(), lines}.run(g.descriptionWidth, &painter, QPointF(g.columnX, y));
        y += g.explanationHeight;
    }
    if (parts.example) {
        y += kLineGap;
        painter.setPen(accent);
        Paragraph{*parts.example, descriptionFont(), lines}.run(g.descriptionWidth, &painter, QPointF(g.columnX, y));
    }

    if (g.chip.isValid()) {
        // The chip ground is the accent at 10 % opacity with a radius of 4; the icon and text are
        // drawn on it in the full accent.
        KitPainter::fill(painter, KitPainter::rounded(g.chip, 4), AppTheme::withOpacity(accent, 0.1));
        qreal x = g.chip.left() + kChipPadH;
        if (data.shortcutIcon) {
            // Integer centring: an odd difference in height leaves the extra pixel below the icon.
            const int iconTop = g.chip.top() + (g.chip.height() - kChipIcon) / 2;
            painter.drawPixmap(QPointF(x, iconTop), helpSymbolPixmap(*data.shortcutIcon, kChipIcon, accent, devicePixelRatio));
            x += kChipIcon + 4;
        }
        // Dereferencing is sound here: g.chip is valid only when chipSize found a shortcut.
        if (!data.shortcut->isEmpty()) {
            const QFont font = chipFont();
            const QFontMetricsF metrics(font);
            painter.setFont(font);
            painter.setPen(accent);
            const qreal baseline = g.chip.top() + (g.chip.height() - metrics.height()) / 2 + metrics.ascent();
            painter.drawText(QPointF(x, baseline), *data.shortcut);
        }
    }
    painter.restore();
}

ReferenceRowList::ReferenceRowList(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_refine.setSingleShot(true);
    // Single-shot with no delay: refine runs on the next turn of the event loop, after the events
    // already waiting.
    m_refine.setInterval(0);
    connect(&m_refine, &QTimer::timeout, this, &ReferenceRowList::refine);
}

void ReferenceRowList::setRows(const QList<ReferenceRowData>& rows)
{
    m_rows.clear();
    m_rows.reserve(rows.size());
    m_minimumWidth = 0;
    for (const ReferenceRowData& data : rows) {
        Row row;
        row.data = data;
        if (data.description)
            row.parts = HelpDirectory::splitDescription(*data.description);
        row.estimate = estimatedRowHeight(row.data, row.parts);
        // The widest minimum over all rows, hidden ones included, so showing or hiding rows never
        // changes the minimum width.
        m_minimumWidth = std::max(m_minimumWidth, ReferenceRow::minimumWidth(row.data));
        m_rows.push_back(std::move(row));
    }
    changed();
}

void ReferenceRowList::setShown(const QList<bool>& shown)
{
    bool different = false;
    // Flags are paired by index across the shorter of the two lists; entries beyond it are
    // ignored.
    for (qsizetype i = 0; i < qsizetype(m_rows.size()) && i < shown.size(); ++i) {
        if (m_rows[size_t(i)].shown != shown.at(i)) {
            m_rows[size_t(i)].shown = shown.at(i);
            different = true;
        }
    }
    if (different)
        changed();
}

QList<ReferenceRowData> ReferenceRowList::shownRows() const
{
    QList<ReferenceRowData> rows;
    for (const Row& row : m_rows) {
        if (row.shown)
            rows.append(row.data);
    }
    return rows;
}

void ReferenceRowList::changed()
{
    // Cached totals become wrong whenever rows or their visibility change. updateGeometry makes
    // the layout ask heightForWidth again, and refine then measures the new set.
    m_totals.clear();
    updateGeometry();
    update();
    m_refine.start();
}

int ReferenceRowList::rowHeight(const Row& row, int width) const
{
    // A measurement holds only for the width it was taken at; at any other width the estimate is
    // used.
    return row.measuredWidth == width ? row.measuredHeight : row.estimate;
}

bool ReferenceRowList::measure(const Row& row, int width) const
{
    // Returns true only when the height in use for this width actually changed, which tells
    // callers to drop the totals and relayout.
    if (row.measuredWidth == width)
        return false;
    const int before = rowHeight(row, width);
    row.measuredWidth = width;
    row.measuredHeight = ReferenceRow::heightFor(row.data, row.parts, width);
    return row.measuredHeight != before;
}

void ReferenceRowList::refine()
{
    // A few rows per turn of the event loop: a long list is measured without holding the thread.
    constexpr int batch = 40;
    const int width = this->width();
    // A list that has not been laid out yet has nothing to measure; the resize that gives it a
    // width restarts the timer.
    if (width <= 0)
        return;
    int measured = 0;
    bool moved = false;
    bool more = false;
    for (const Row& row : m_rows) {
        if (!row.shown || row.measuredWidth == width)
            continue;
        // Another turn is scheduled only when unmeasured shown rows remain after the batch.
        // Example: 100 rows are measured as 40, 40 and 20 over three turns.
        if (measured == batch) {
            more = true;
            break;
        }
        moved = measure(row, width) || moved;
        ++measured;
    }
    if (moved) {
        m_totals.clear();
        updateGeometry();
        update();
    }
    if (more)
        m_refine.start();
}

int ReferenceRowList::heightForWidth(int width) const
{
    const auto cached = m_totals.constFind(width);
    if (cached != m_totals.cend())
        return cached.value();
    int total = 0;
    // Hidden rows count as nothing, and each shown row counts its measured height at this width,
    // or its estimate.
    for (const Row& row : m_rows) {
        if (row.shown)
            total += rowHeight(row, width);
    }
    m_totals.insert(width, total);
    return total;
}

QSize ReferenceRowList::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

QSize ReferenceRowList::minimumSizeHint() const
{
    // Only a width: the height always comes from heightForWidth.
    return QSize(m_minimumWidth, 0);
}

void ReferenceRowList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Measurements taken at the old width no longer match, so rowHeight falls back to estimates
    // and refine measures again at the new width.
    m_refine.start();
}

void ReferenceRowList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        for (const Row& row : m_rows)
            row.measuredWidth = -1;
        changed();
    }
    QWidget::changeEvent(event);
}

void ReferenceRowList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    const QRect exposed = event->rect();
    const int width = this->width();
    bool moved = false;
    int y = 0;
    for (const Row& row : m_rows) {
        if (!row.shown)
            continue;
        // Rows entirely below the exposed area are neither measured nor painted.
        if (y > exposed.bottom())
            break;
        int height = rowHeight(row, width);
        // Rows above the exposed area are only added up with their current heights, so they place
        // the first row drawn.
        if (y + height > exposed.top()) {
            // A row drawn is measured first; a row that turns out taller moves the ones below.
            moved = measure(row, width) || moved;
            height = row.measuredHeight;
            ReferenceRow::paint(painter, row.data, row.parts, QRect(0, y, width, height), appearance, devicePixelRatioF());
        }
        y += height;
    }
    if (moved) {
        m_totals.clear();
        // Queued so that relayout and repaint happen after this paint finishes, since the widget's
        // height still follows the old total.
        QMetaObject::invokeMethod(this, [this] { updateGeometry(); update(); }, Qt::QueuedConnection);
    }
}

#include "moc_ReferenceRow.cpp"
