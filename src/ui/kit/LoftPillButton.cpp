/*
 * Paints a capsule button itself and sizes it from its text metrics. sizeHint adds the text width,
 * the padding and the optional symbol. When wrapping is on, heightForWidth and minimumSizeHint let
 * a layout narrow the button to its longest word and grow it in height, and paintEvent wraps the
 * text in the same room titleWidth gives. Hover comes from enter and leave events, and press comes
 * from isDown().
 */
#include "ui/kit/LoftPillButton.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitPainter.h"

#include <QFontMetrics>
#include <QPainter>

#include <climits>

namespace {
constexpr int symbolSize = 14;
constexpr int spacing = 6;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 11;
} // namespace

LoftPillButton::LoftPillButton(const QString& title, const QString& symbol, bool prominent, bool fullWidth, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_prominent(prominent)
{
    KitAccessibility::install();
    setText(title);
    setAccessibleName(title);
    setFont(AppTheme::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LoftPillButton::setLabel(const QString& title, const QString& symbol)
{
    // The same title and symbol lead to no relayout and no repaint.
    if (title == text() && symbol == m_symbol)
        return;
    m_symbol = symbol;
    setText(title);
    setAccessibleName(title);
    // A new title or symbol can change the width, so the layout is told before the repaint.
    updateGeometry();
    update();
}

void LoftPillButton::setProminent(bool prominent)
{
    m_prominent = prominent;
    update();
}

void LoftPillButton::setWrapsTitle(bool wraps)
{
    m_wraps = wraps;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wraps);
    // A fixed height would hold the button to one line.
    policy.setVerticalPolicy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

int LoftPillButton::titleWidth(int width) const
{
    // The button width minus both paddings and the symbol with its gap, at least 1: a 200 px
    // button with a symbol leaves 200 - 32 - 20 = 148.
    return qMax(1, width - 2 * horizontalPadding - (m_symbol.isEmpty() ? 0 : symbolSize + spacing));
}

int LoftPillButton::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    // A title that fits on one line keeps the single-line height.
    if (!m_wraps || metrics.horizontalAdvance(text()) <= titleWidth(width))
        return sizeHint().height();
    // The very tall rect only bounds the wrapping; only the measured height is used.
    const QRect lines = metrics.boundingRect(QRect(0, 0, titleWidth(width), 100000), Qt::AlignCenter | Qt::TextWordWrap, text());
    return qMax(lines.height(), symbolSize) + 2 * verticalPadding;
}

QSize LoftPillButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    if (!m_symbol.isEmpty())
        width += symbolSize + spacing;
    const int height = qMax(metrics.height(), symbolSize) + 2 * verticalPadding;
    return QSize(width, height);
}

QSize LoftPillButton::minimumSizeHint() const
{
    if (!m_wraps)
        return sizeHint();
    // As narrow as the longest word.
    const QFontMetrics metrics(font());
    int word = 0;
    // Splits on spaces only, so a title without spaces needs its whole width.
    for (const QString& part : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = qMax(word, metrics.horizontalAdvance(part));
    const int width = word + 2 * horizontalPadding + (m_symbol.isEmpty() ? 0 : symbolSize + spacing);
    return QSize(width, sizeHint().height());
}

void LoftPillButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LoftPillButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LoftPillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button looks it: the whole button faded.
    if (!isEnabled())
        painter.setOpacity(0.4);
    const Appearance appearance = KitPainter::appearance(this);
    // Inset by 1 px so that strokes on the shape's edge fall inside the widget.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPainterPath shape = KitPainter::capsule(area);
    KitPainter::glass(painter, shape, appearance, true, m_hovered, isDown());
    // The prominent fill lies over the glass, so the glass only shows as its rim and, under the
    // pointer, as a lighter fill.
    if (m_prominent) {
        QColor fill = LoftPalette::primaryText().resolve(appearance);
        if (m_hovered || isDown())
            fill = AppTheme::withOpacity(fill, isDown() ? 0.8 : 0.9);
        KitPainter::fill(painter, shape, fill);
    }
    if (hasFocus())
        KitPainter::focusRing(painter, shape, appearance);

    const QColor foreground = (m_prominent ? LoftPalette::inverseText() : LoftPalette::primaryText()).resolve(appearance);
    const QFontMetrics metrics(font());
    // Wrapped text gets at most the title room; unwrapped text gets its full measured width.
    const int textWidth = qMin(metrics.horizontalAdvance(text()), m_wraps ? titleWidth(width()) : INT_MAX);
    const int contentWidth = textWidth + (m_symbol.isEmpty() ? 0 : symbolSize + spacing);
    // The symbol and the text are centred together as one block.
    qreal x = (width() - contentWidth) / 2.0;
    if (!m_symbol.isEmpty()) {
        painter.drawPixmap(QPointF(x, (height() - symbolSize) / 2.0),
                           Icons::tinted(m_symbol, symbolSize, foreground, devicePixelRatioF()));
        x += symbolSize + spacing;
    }
    painter.setPen(foreground);
    painter.setFont(font());
    if (m_wraps)
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignCenter | Qt::TextWordWrap, text());
    else
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

#include "moc_LoftPillButton.cpp"
