/*
 * Paints a button that centres a symbol and its text as one group, outlined or filled in the
 * accent colour. A spinner child stands in for the symbol while busy. symbolRect() is the only
 * source of the symbol's position: painting, resizeEvent() and setBusy() all use it, so the
 * spinner stays on the symbol's slot when the size or text changes.
 */
#include "settings/views/AccentSymbolButton.h"

#include "settings/views/ProgressSpinner.h"
#include "ui/AppAccentColor.h"
#include "ui/AppTheme.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

namespace {

// The symbol and the spinner are 14 pixels square, with a 6-pixel gap before the text.
constexpr int symbolSize = 14;
constexpr int symbolGap = 6;
constexpr qreal radius = 8;

} // namespace

AccentSymbolButton::AccentSymbolButton(const QString& symbol, const QString& text, const QFont& font, Look look, int verticalPadding,
                                       QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_look(look)
    , m_verticalPadding(verticalPadding)
    , m_spinner(new ProgressSpinner(symbolSize, this))
{
    setText(text);
    setAccessibleName(text);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner->hide();
}

void AccentSymbolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void AccentSymbolButton::setBusy(bool busy)
{
    m_busy = busy;
    // The text may have changed with the state: the spinner goes where the symbol is drawn.
    m_spinner->move(symbolRect().topLeft().toPoint());
    m_spinner->setVisible(busy);
    update();
}

QSize AccentSymbolButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Width is symbol, gap, text and 32 pixels of side room; height is the taller of the text line
    // and the symbol, plus the padding twice. Example: 80-pixel text, line height 16, padding 8
    // gives 14+6+80+32 = 132 by 16+16 = 32.
    return QSize(symbolSize + symbolGap + metrics.horizontalAdvance(text()) + 32, qMax(metrics.height(), symbolSize) + 2 * m_verticalPadding);
}

QSize AccentSymbolButton::minimumSizeHint() const
{
    // Returning the full hint keeps layouts from squeezing the button below the width its symbol
    // and text need.
    return sizeHint();
}

QRectF AccentSymbolButton::symbolRect() const
{
    // Example: width 200 and text 80 give content 100, so left is 50; height 32 puts the symbol's
    // top at 9.
    const qreal content = symbolSize + symbolGap + QFontMetricsF(font()).horizontalAdvance(text());
    const qreal left = (width() - content) / 2.0;
    return QRectF(left, (height() - symbolSize) / 2.0, symbolSize, symbolSize);
}

void AccentSymbolButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    m_spinner->move(symbolRect().topLeft().toPoint());
}

void AccentSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QColor accent = AppAccentColor::provide(appearance);
    QColor foreground = accent;
    if (!isEnabled())
        painter.setOpacity(0.6);
    if (m_look == Look::filled) {
        // While pressed, the filled look uses the accent darkened by a factor of 1.15.
        KitPainter::fill(painter, KitPainter::rounded(rect(), radius), isDown() ? accent.darker(115) : accent);
        foreground = appearance == Appearance::dark ? Qt::black : Qt::white;
    } else {
        if (isDown())
            KitPainter::fill(painter, KitPainter::rounded(rect(), radius), AppTheme::withOpacity(accent, 0.12));
        KitPainter::innerStroke(painter, rect(), radius, accent, 1.5);
    }
    const QRectF symbol = symbolRect();
    // While busy the symbol is skipped, leaving its slot to the spinner child, but the text stays
    // where it was.
    if (!m_busy)
        painter.drawPixmap(symbol.topLeft(), Icons::tinted(m_symbol, symbolSize, foreground, devicePixelRatioF()));
    painter.setPen(foreground);
    painter.setFont(font());
    // The text box starts one gap after the symbol, is left-aligned and is wider than needed, so
    // the text is never clipped by its own rectangle.
    painter.drawText(QRectF(symbol.right() + symbolGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(rect(), radius), appearance);
}

#include "moc_AccentSymbolButton.cpp"
