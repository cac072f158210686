#include "help/views/ReferenceRow.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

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

QFont titleFont() { return AppTheme::font(14, QFont::Medium); }
QFont descriptionFont() { return AppTheme::font(12); }
QFont chipFont()
{
    QFont font = AppTheme::font(12, QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    return font;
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
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(shown, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const QFontMetricsF metrics(font);
        qreal y = 0;
        layout.beginLayout();
        while (maxLines <= 0 || layout.lineCount() < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += metrics.lineSpacing();
        }
        layout.endLayout();
        if (!painter)
            return std::ceil(y);
        const int count = layout.lineCount();
        const bool cut = count > 0 && maxLines > 0 && count == maxLines
            && layout.lineAt(count - 1).textStart() + layout.lineAt(count - 1).textLength() < shown.size();
        for (int i = 0; i < count; ++i) {
            const QTextLine line = layout.lineAt(i);
            if (i == count - 1 && cut) {
                QString rest = shown.mid(line.textStart());
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                painter->setFont(font);
                painter->drawText(QPointF(origin.x(), origin.y() + line.y() + metrics.ascent()),
                                  metrics.elidedText(rest, Qt::ElideRight, width));
            } else {
                line.draw(painter, origin);
            }
        }
        return std::ceil(y);
    }
};

} // namespace

struct ReferenceRow::Geometry {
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

ReferenceRow::ReferenceRow(const ReferenceRowData& data, QWidget* parent)
    : QWidget(parent)
    , m_data(data)
{
    if (m_data.description)
        m_parts = HelpDirectory::splitDescription(*m_data.description);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_data.title);
    QStringList spoken;
    if (m_data.description)
        spoken << *m_data.description;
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
    return QColor();
}

QSize ReferenceRow::chipSize() const
{
    if (!m_data.shortcut)
        return QSize();
    const QFontMetricsF metrics(chipFont());
    const bool hasIcon = m_data.shortcutIcon.has_value();
    const qreal textWidth = metrics.horizontalAdvance(*m_data.shortcut);
    qreal content = textWidth;
    if (hasIcon)
        content += kChipIcon + (textWidth > 0 ? 4 : 0);
    const qreal height = std::max<qreal>(metrics.height(), kChipIcon);
    return QSize(int(std::ceil(content)) + 2 * kChipPadH, int(std::ceil(height)) + 2 * kChipPadV);
}

ReferenceRow::Geometry ReferenceRow::geometry(int width) const
{
    Geometry g;
    const int top = kOuter + kPadV;
    g.icon = QRect(kPadH, top + kIconTop, kIcon, kIcon);
    const QSize chip = chipSize();
    int right = width - kPadH;
    if (chip.isValid()) {
        g.chip = QRect(QPoint(right - chip.width(), top), chip);
        right = g.chip.left() - kGap;
    }
    g.columnX = kPadH + kIcon + kGap;
    g.columnWidth = std::max<qreal>(right - g.columnX, 1);
    g.descriptionWidth = std::max<qreal>(g.columnWidth - m_data.descriptionTrailingPadding, 1);
    g.titleHeight = Paragraph{m_data.title, titleFont(), 0}.run(g.columnWidth);
    const int lines = m_data.lineLimit.value_or(0);
    qreal column = g.titleHeight;
    if (m_parts.explanation) {
        g.explanationHeight = Paragraph{*m_parts.explanation, descriptionFont(), lines}.run(g.descriptionWidth);
        column += kLineGap + g.explanationHeight;
    }
    if (m_parts.example) {
        g.exampleHeight = Paragraph{*m_parts.example, descriptionFont(), lines}.run(g.descriptionWidth);
        column += kLineGap + g.exampleHeight;
    }
    const qreal content = std::max({qreal(kIconTop + kIcon), qreal(chip.isValid() ? chip.height() : 0), column});
    g.height = int(std::ceil(content)) + 2 * (kOuter + kPadV);
    return g;
}

int ReferenceRow::heightForWidth(int width) const
{
    if (width != m_cachedWidth) {
        m_cachedWidth = width;
        m_cachedHeight = geometry(width).height;
    }
    return m_cachedHeight;
}

QSize ReferenceRow::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

QSize ReferenceRow::minimumSizeHint() const
{
    const QSize chip = chipSize();
    const int width = kPadH + kIcon + kGap + 80 + (chip.isValid() ? chip.width() + kGap : 0) + kPadH;
    // The height follows the width the layout gives (heightForWidth); the minimum only keeps the
    // row from being made narrower than its icon, chip and a little text.
    return QSize(width, heightForWidth(sizeHint().width()));
}

void ReferenceRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_cachedWidth = -1;
    QWidget::changeEvent(event);
}

void ReferenceRow::paintEvent(QPaintEvent*)
{
    const Geometry g = geometry(width());
    const Appearance appearance = KitPainter::appearance(this);
    const bool dark = appearance == Appearance::dark;
    const QColor accent = NamedColor::accent().resolve(appearance);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.drawPixmap(g.icon.topLeft() + QPoint((kIcon - 16) / 2, (kIcon - 16) / 2),
                       Icons::tinted(m_data.icon, 16, toneColor(m_data.tone, dark), devicePixelRatioF()));

    qreal y = kOuter + kPadV;
    painter.setPen(NamedColor::textPrimary().resolve(appearance));
    Paragraph{m_data.title, titleFont(), 0}.run(g.columnWidth, &painter, QPointF(g.columnX, y));
    y += g.titleHeight;
    const int lines = m_data.lineLimit.value_or(0);
    if (m_parts.explanation) {
        y += kLineGap;
        painter.setPen(NamedColor::textSecondary().resolve(appearance));
        Paragraph{*m_parts.explanation, descriptionFont(), lines}.run(g.descriptionWidth, &painter, QPointF(g.columnX, y));
        y += g.explanationHeight;
    }
    if (m_parts.example) {
        y += kLineGap;
        painter.setPen(accent);
        Paragraph{*m_parts.example, descriptionFont(), lines}.run(g.descriptionWidth, &painter, QPointF(g.columnX, y));
    }

    if (g.chip.isValid()) {
        KitPainter::fill(painter, KitPainter::rounded(g.chip, 4), AppTheme::withOpacity(accent, 0.1));
        qreal x = g.chip.left() + kChipPadH;
        if (m_data.shortcutIcon) {
            const int iconTop = g.chip.top() + (g.chip.height() - kChipIcon) / 2;
            painter.drawPixmap(QPointF(x, iconTop), Icons::tinted(*m_data.shortcutIcon, kChipIcon, accent, devicePixelRatioF()));
            x += kChipIcon + 4;
        }
        if (!m_data.shortcut->isEmpty()) {
            const QFont font = chipFont();
            const QFontMetricsF metrics(font);
            painter.setFont(font);
            painter.setPen(accent);
            const qreal baseline = g.chip.top() + (g.chip.height() - metrics.height()) / 2 + metrics.ascent();
            painter.drawText(QPointF(x, baseline), *m_data.shortcut);
        }
    }
}
