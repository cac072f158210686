/*
 * Two painted controls for the Styles page: TintedSymbol draws a named icon in a fixed square,
 * tinted with a colour resolved for the current appearance, and StyleBarButton is a clickable bar
 * that draws an optional 13-pixel symbol and its text centred over a rounded fill set by its Look.
 * Both paint only from stored fields, so changing a symbol or label just needs an update.
 */
#include "modes/views/StyleControls.h"

#include "ui/AppTheme.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

TintedSymbol::TintedSymbol(const QString& symbol, int size, const DynamicColor& color, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
}

void TintedSymbol::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void TintedSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is resolved on every paint, so an appearance change shows at the next repaint;
    // the pixmap is built at the device pixel ratio.
    const QPixmap pixmap = Icons::tinted(m_symbol, m_size, m_color.resolve(KitPainter::appearance(this)), devicePixelRatioF());
    painter.drawPixmap(0, 0, pixmap);
}

StyleBarButton::StyleBarButton(const QString& title, const QString& symbol, const Look& look, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_look(look)
{
    setText(title);
    setAccessibleName(title);
    setFont(AppTheme::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StyleBarButton::setLabel(const QString& title, const QString& symbol)
{
    setText(title);
    setAccessibleName(title);
    m_symbol = symbol;
    updateGeometry();
    update();
}

// An inert button stays drawn as before but lets mouse events pass through, leaves tab focus and
// drops the hand cursor.
void StyleBarButton::setInert(bool inert)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, inert);
    setFocusPolicy(inert ? Qt::NoFocus : Qt::StrongFocus);
    setCursor(inert ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

// Width is the symbol (13-pixel icon plus 6-pixel gap, or 0) plus the text's advance plus 32;
// height is the larger of 13 and the font height, plus padding above and below. E.g. 60-pixel text
// with a symbol, font height 17, padding 10 gives 111×37.
QSize StyleBarButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : 13 + 6;
    return QSize(symbolWidth + metrics.horizontalAdvance(text()) + 32, std::max(13, metrics.height()) + 2 * m_look.verticalPadding);
}

void StyleBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const Appearance appearance = KitPainter::appearance(this);
    QColor fill = m_look.fill.resolve(appearance);
    // Pressing multiplies the fill's alpha by 1.6; a fill with zero alpha is not painted.
    fill.setAlphaF(fill.alphaF() * m_look.fillOpacity * (isDown() ? 1.6 : 1.0));
    if (fill.alphaF() > 0)
        KitPainter::fill(painter, KitPainter::rounded(rect(), m_look.radius), fill);
    const QColor textColor = m_look.textColor.resolve(appearance);
    const QFontMetrics metrics(font());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : 13 + 6;
    const int contentWidth = symbolWidth + metrics.horizontalAdvance(text());
    // Symbol and text are centred together as one block; the text starts right after the symbol.
    int x = (width() - contentWidth) / 2;
    if (!m_symbol.isEmpty()) {
        painter.drawPixmap(x, (height() - 13) / 2, Icons::tinted(m_symbol, 13, textColor, devicePixelRatioF()));
        x += symbolWidth;
    }
    painter.setPen(textColor);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(rect(), m_look.radius), appearance);
}

#include "moc_StyleControls.cpp"
