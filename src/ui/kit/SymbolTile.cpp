/*
 * Paints a fixed-size rounded tile filled with one appearance-dependent colour and centres a
 * tinted symbol pixmap on it. setSymbol() and setColors() only store values and schedule a
 * repaint; the colours are resolved on each paint.
 */
#include "ui/kit/SymbolTile.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

SymbolTile::SymbolTile(const QString& symbol, int size, qreal radius, int symbolSize, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_radius(radius)
    , m_symbolSize(symbolSize)
    , m_fill(LoftPalette::hairline())
    , m_symbolColor(LoftPalette::primaryText())
{
    setFixedSize(size, size);
    // The tile passes clicks through to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolTile::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolTile::setColors(const DynamicColor& fill, const DynamicColor& symbolColor, qreal fillOpacity)
{
    m_fill = fill;
    m_symbolColor = symbolColor;
    m_fillOpacity = fillOpacity;
    update();
}

void SymbolTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    KitPainter::fill(painter, KitPainter::rounded(rect(), m_radius), AppTheme::withOpacity(m_fill.resolve(appearance), m_fillOpacity));
    // Passing the device pixel ratio lets the pixmap render at the screen's resolution.
    const QPixmap pixmap = Icons::tinted(m_symbol, m_symbolSize, m_symbolColor.resolve(appearance), devicePixelRatioF());
    // Centred by the symbol's size, not the pixmap's: a 32 px tile with an 18 px symbol draws at
    // (7, 7).
    const QPointF origin((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0);
    painter.drawPixmap(origin, pixmap);
}

#include "moc_SymbolTile.cpp"
