/*
 * Shows a named symbol as a tinted pixmap in a fixed square label, with its colour resolved
 * against the widget's current appearance. The pixmap is rebuilt at construction, on setSymbol()
 * and on each palette change, so the tint follows a switch between light and dark.
 */
#include "settings/providers/views/ProviderSymbol.h"

#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"

#include <QEvent>

ProviderSymbol::ProviderSymbol(const QString& symbol, int size, const DynamicColor& color, QWidget* parent)
    : QLabel(parent)
    , m_symbol(symbol)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    render();
}

void ProviderSymbol::setSymbol(const QString& symbol, const DynamicColor& color)
{
    m_symbol = symbol;
    m_color = color;
    render();
}

void ProviderSymbol::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        render();
}

void ProviderSymbol::render()
{
    setPixmap(Icons::tinted(m_symbol, m_size, m_color.resolve(KitPainter::appearance(this)), devicePixelRatioF()));
}

#include "moc_ProviderSymbol.cpp"
