/*
 * Implements the parts the tag sheets are drawn with. It maps the sheet colours onto the app's
 * named colours, paints the translucent backdrop, and provides symbol and colour-dot views that
 * let the mouse pass through. TagPlainButton lays out its content widgets and draws its fill,
 * pressed tint, outline and focus ring itself; TagSymbolButton is that button with a single
 * TagSymbolView as its content. Colours are kept as DynamicColor and resolved against the widget's
 * appearance while painting, so each part follows the appearance whenever it repaints.
 */
#include "library/views/TagSheetControls.h"

#include "storage/Tag.h"
#include "ui/AppTheme.h"
#include "ui/NamedColor.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

namespace TagSheetColors {

DynamicColor primaryText()
{
    return NamedColor::textPrimary();
}

DynamicColor accent()
{
    return NamedColor::accent();
}

DynamicColor field()
{
    return NamedColor::formBackground();
}

DynamicColor onAccent()
{
    // The colour has no name, only a function of the appearance: black when it is dark, white
    // otherwise.
    return DynamicColor(QString(), [](Appearance appearance) { return appearance == Appearance::dark ? QColor(Qt::black) : QColor(Qt::white); });
}

DynamicColor forName(const QString& colorName)
{
    // A throwaway Tag with only its colour set, so the name-to-colour mapping stays in
    // Tag::displayColor and pickers show the same colour the rows do.
    Tag tag;
    tag.color = colorName;
    return DynamicColor::of(tag.displayColor());
}

} // namespace TagSheetColors

TagSheetSurface::TagSheetSurface(qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
{
}

// Static so that a dialog which is not a TagSheetSurface, such as the picker sheet, can paint the
// same backdrop on itself.
void TagSheetSurface::paint(QWidget* widget, qreal radius)
{
    QPainter painter(widget);
    const Appearance appearance = KitPainter::appearance(widget);
    const QPainterPath shape = KitPainter::rounded(widget->rect(), radius);
    const bool dark = appearance == Appearance::dark;
    // The base translucent surface goes down first and the tint over it; the order of the two
    // fills sets the final colour.
    KitPainter::fill(painter, shape, dark ? AppTheme::translucentSurfaceDark() : AppTheme::translucentSurfaceLight());
    KitPainter::fill(painter, shape, dark ? AppTheme::withOpacity(QColor(0x19, 0x19, 0x1B), 0.24) : AppTheme::withOpacity(Qt::white, 0.3));
}

void TagSheetSurface::paintEvent(QPaintEvent*)
{
    paint(this, m_radius);
}

TagSymbolView::TagSymbolView(const QString& symbol, int symbolSize, const DynamicColor& color, QSize frame, QWidget* parent, qreal opacity)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
    , m_color(color)
    , m_opacity(opacity)
{
    setFixedSize(frame);
    // Clicks pass through to whatever lies below, such as the button that holds the symbol.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TagSymbolView::setSymbol(const QString& symbol)
{
    // The same symbol skips the repaint; setColor below has no such check and always repaints.
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void TagSymbolView::setColor(const DynamicColor& color)
{
    m_color = color;
    update();
}

void TagSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = AppTheme::withOpacity(m_color.resolve(KitPainter::appearance(this)), m_opacity);
    // The pixmap is made at the device pixel ratio so the symbol stays sharp on high-density
    // screens; an unknown symbol yields a null pixmap and nothing is drawn.
    const QPixmap pixmap = Icons::tinted(m_symbol, m_symbolSize, color, devicePixelRatioF());
    if (pixmap.isNull())
        return;
    // Centres by the symbol size; for example, a 28-wide frame with an 18 symbol puts it at 5.0 on
    // each axis.
    painter.drawPixmap(QPointF((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0), pixmap);
}

TagColorDot::TagColorDot(const DynamicColor& color, int diameter, QSize frame, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(diameter)
{
    setFixedSize(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TagColorDot::setColor(const DynamicColor& color)
{
    m_color = color;
    update();
}

void TagColorDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color.resolve(KitPainter::appearance(this)));
    // Centres the circle in the frame; for example, a 24 frame and a 16 diameter give an offset of
    // 4.0, and a diameter larger than the frame gives a negative offset and is clipped.
    painter.drawEllipse(QRectF((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0, m_diameter, m_diameter));
}

TagPlainButton::TagPlainButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // StrongFocus takes focus by Tab and by click, and paintEvent draws the ring while the button
    // has it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TagPlainButton::addContent(QWidget* child, int stretch, Qt::Alignment alignment)
{
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A button's children would draw their text in the button-text role; kit labels colour the
    // window-text role.
    child->setForegroundRole(QPalette::WindowText);
    m_layout->addWidget(child, stretch, alignment);
}

void TagPlainButton::setFill(const std::optional<DynamicColor>& fill, qreal opacity)
{
    m_fill = fill;
    m_fillOpacity = opacity;
    update();
}

void TagPlainButton::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void TagPlainButton::setOutline(bool outline)
{
    m_outline = outline;
    update();
}

QSize TagPlainButton::sizeHint() const
{
    // The size comes from the content layout, which the constructor always creates on this button,
    // so it is never null.
    return m_layout->totalSizeHint();
}

QSize TagPlainButton::minimumSizeHint() const
{
    return m_layout->totalMinimumSize();
}

void TagPlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    // The half-pixel inset keeps the outline and focus ring inside the widget instead of half
    // clipped at its edge.
    const QPainterPath shape = KitPainter::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius);
    // The layers go down in order: the fill, then a 0.12 press tint of the text colour, then the
    // outline, then the focus ring.
    if (m_fill)
        KitPainter::fill(painter, shape, AppTheme::withOpacity(m_fill->resolve(appearance), m_fillOpacity));
    if (isDown())
        KitPainter::fill(painter, shape, AppTheme::withOpacity(TagSheetColors::primaryText().resolve(appearance), 0.12));
    if (m_outline)
        KitPainter::centredStroke(painter, shape, AppTheme::withOpacity(Qt::white, 0.08));
    if (hasFocus())
        KitPainter::focusRing(painter, shape, appearance);
}

void TagPlainButton::changeEvent(QEvent* event)
{
    // m_dimmed records whether the 0.4 dimming is installed, so repeated enable changes never
    // stack effects.
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled() && !m_dimmed) {
            m_dimmed = new QGraphicsOpacityEffect(this);
            m_dimmed->setOpacity(0.4);
            setGraphicsEffect(m_dimmed);
        } else if (isEnabled() && m_dimmed) {
            // setGraphicsEffect deletes the installed effect, so the pointer is only cleared here,
            // not deleted again.
            setGraphicsEffect(nullptr);
            m_dimmed = nullptr;
        }
    }
    // The base handler still runs, so QAbstractButton's own enable handling is kept.
    QAbstractButton::changeEvent(event);
}

TagSymbolButton::TagSymbolButton(const QString& symbol, int symbolSize, const DynamicColor& color, QSize frame, const QString& accessibleName,
                           QWidget* parent, qreal opacity)
    : TagPlainButton(parent)
    , m_symbol(new TagSymbolView(symbol, symbolSize, color, frame, this, opacity))
{
    addContent(m_symbol);
    // The button is fixed to the same frame as its symbol view, and the accessible name also
    // serves as the tooltip.
    setFixedSize(frame);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
}

#include "moc_TagSheetControls.cpp"
