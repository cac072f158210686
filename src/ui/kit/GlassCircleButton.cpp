/*
 * Paints a fixed-diameter round button: a glass circle, a focus ring while focused, and the named
 * symbol centred and tinted in the primary text colour. setSymbol swaps the icon and repaints. The
 * accessible name doubles as the tooltip.
 */
#include "ui/kit/GlassCircleButton.h"

#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

GlassCircleButton::GlassCircleButton(const QString& symbol, int diameter, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setFixedSize(diameter, diameter);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
}

void GlassCircleButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void GlassCircleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = KitPainter::appearance(this);
    QPainterPath circle;
    // The 1-pixel inset keeps the circle's antialiased edge inside the widget.
    circle.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    KitPainter::glass(painter, circle, appearance);
    if (hasFocus())
        KitPainter::focusRing(painter, circle, appearance);
    // A 40-pixel button draws an 18-pixel symbol at offset (40 − 18) / 2 = 11.
    const int size = qRound(width() * 0.45);
    painter.drawPixmap(QPointF((width() - size) / 2.0, (height() - size) / 2.0),
                       Icons::tinted(m_symbol, size, LoftPalette::primaryText().resolve(appearance), devicePixelRatioF()));
}

#include "moc_GlassCircleButton.cpp"
