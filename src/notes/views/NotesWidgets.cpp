/*
 * Paints three small custom widgets: a focusable symbol button, a plain symbol, and a capsule text
 * button with optional leading and trailing symbols. Each DynamicColor is resolved against the
 * widget's current appearance at every paint, so the colours follow the theme without being set
 * again. Setters store the new state and call update(), and they also call updateGeometry() when
 * the size hint depends on what changed. The text button's sizeHint and paintEvent use the same
 * font metrics and Look padding, so the width they ask for is the width they draw into.
 */
#include "notes/views/NotesWidgets.h"

#include "ui/AppTheme.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitPainter.h"

#include <QFontMetrics>
#include <QPainter>

NoteSymbolButton::NoteSymbolButton(const QString& symbol, int symbolSize, const DynamicColor& color, QSize frame,
                                   const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_size(symbolSize)
    , m_color(color)
    , m_frame(frame)
{
    KitAccessibility::install();
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NoteSymbolButton::setSymbol(const QString& symbol, const DynamicColor& color)
{
    m_symbol = symbol;
    m_color = color;
    update();
}

void NoteSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    QColor color = m_color.resolve(appearance);
    // A disabled button keeps its colour at 40% of its alpha, so an opaque symbol is drawn at
    // alpha 0.4.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.4);
    const QPixmap pixmap = Icons::tinted(m_symbol, m_size, color, devicePixelRatioF());
    // Centres the symbol in whatever size the layout gave the button: in a 28-pixel frame, a
    // 16-pixel symbol starts at 6.
    painter.drawPixmap(QPointF((width() - m_size) / 2.0, (height() - m_size) / 2.0), pixmap);
    // The ring is inset by 1 pixel on each side with a radius of 6, so its stroke stays inside the
    // widget's bounds.
    if (hasFocus())
        KitPainter::focusRing(painter, KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 6), appearance);
}

NoteSymbol::NoteSymbol(const QString& symbol, int symbolSize, const DynamicColor& color, QSize frame, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_size(symbolSize)
    , m_color(color)
    , m_frame(frame)
{
    // The frame is fixed here, so a layout cannot stretch this widget and the centring in
    // paintEvent always uses the frame size.
    setFixedSize(frame);
}

void NoteSymbol::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void NoteSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPixmap pixmap = Icons::tinted(m_symbol, m_size, m_color.resolve(KitPainter::appearance(this)), devicePixelRatioF());
    // When the named symbol gives a null pixmap, the "tag" symbol is drawn in its place, so a
    // missing symbol never leaves an empty frame.
    if (pixmap.isNull())
        pixmap = Icons::tinted(QStringLiteral("tag"), m_size, m_color.resolve(KitPainter::appearance(this)), devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - m_size) / 2.0, (height() - m_size) / 2.0), pixmap);
}

NoteTextButton::NoteTextButton(const QString& title, const QString& symbol, const QFont& font, const Look& look, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_look(look)
{
    KitAccessibility::install();
    setText(title);
    setAccessibleName(title.trimmed());
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NoteTextButton::setLook(const Look& look)
{
    m_look = look;
    update();
}

void NoteTextButton::setTitle(const QString& title)
{
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title.trimmed());
    // The size hint includes the text advance, so a new title has to ask the layout for a new
    // geometry.
    updateGeometry();
    update();
}

void NoteTextButton::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    // A leading symbol adds metrics.height() + 6 to the width, so adding or removing one changes
    // the size hint.
    updateGeometry();
    update();
}

void NoteTextButton::setTrailingSymbol(const QString& symbol)
{
    m_trailing = symbol;
    update();
}

// When no minimum width is set, the minimum equals the full hint, so the button never shrinks
// below its title.
QSize NoteTextButton::minimumSizeHint() const
{
    // A button that may shrink elides its title.
    return minimumWidth() > 0 ? QSize(minimumWidth(), sizeHint().height()) : sizeHint();
}

QSize NoteTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A pixel or two more than the advance, which elidedText() may ask for after rounding.
    int width = metrics.horizontalAdvance(text()) + 2 + 2 * m_look.horizontalPadding;
    // The leading symbol's slot matches the way paintEvent advances x. With an advance of 40,
    // padding 12 and font height 16, the width is 40 + 2 + 24 + 22 = 88, and the height is 16 + 10
    // = 26.
    if (!m_symbol.isEmpty())
        width += metrics.height() + 6;
    // This is a 12-pixel trailing symbol plus a 6-pixel gap, the same 18 that paintEvent reserves.
    if (!m_trailing.isEmpty())
        width += 12 + 6;
    return QSize(width, metrics.height() + 2 * m_look.verticalPadding);
}

void NoteTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    const QRectF box = rect();
    // A negative radius (the default of -1) draws a capsule; any other value gives rounded corners
    // of that radius.
    const QPainterPath shape = m_look.radius < 0 ? KitPainter::capsule(box) : KitPainter::rounded(box, m_look.radius);
    if (m_look.fill)
        KitPainter::fill(painter, shape, m_look.fill->resolve(appearance));
    QColor ink = m_look.text.resolve(appearance);
    // Only unfilled buttons dim when disabled; a filled button keeps full-strength ink on its
    // fill.
    if (!isEnabled() && !m_look.fill)
        ink.setAlphaF(ink.alphaF() * 0.4);
    const QFontMetrics metrics(font());
    int x = m_look.horizontalPadding;
    if (!m_symbol.isEmpty()) {
        const int size = metrics.height() - 2;
        painter.drawPixmap(QPointF(x, (height() - size) / 2.0), Icons::tinted(m_symbol, size, ink, devicePixelRatioF()));
        x += metrics.height() + 6;
    }
    painter.setFont(font());
    painter.setPen(ink);
    const int trailingWidth = m_trailing.isEmpty() ? 0 : 18;
    // The text gets whatever width remains after the padding and the trailing reservation, and it
    // is elided with an ellipsis when it does not fit.
    const QRect textRect(x, 0, width() - x - m_look.horizontalPadding - trailingWidth, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
    if (!m_trailing.isEmpty())
        painter.drawPixmap(QPointF(width() - m_look.horizontalPadding - 12, (height() - 12) / 2.0), Icons::tinted(m_trailing, 12, ink, devicePixelRatioF()));
    if (hasFocus())
        KitPainter::focusRing(painter, shape, appearance);
}

#include "moc_NotesWidgets.cpp"
