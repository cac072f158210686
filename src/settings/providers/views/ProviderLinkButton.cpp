/*
 * Flat QPushButton whose text and symbol both follow a DynamicColor. PaletteBinding keeps the text
 * colour current, but the icon is built once for a resolved colour, so tint() rebuilds it at
 * construction and on each palette change.
 */
#include "settings/providers/views/ProviderLinkButton.h"

#include "ui/kit/Icons.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"

#include <QEvent>

ProviderLinkButton::ProviderLinkButton(const QString& text, const QString& symbol, const DynamicColor& color, const QFont& font,
                                       QWidget* parent)
    : QPushButton(text, parent)
    , m_symbol(symbol)
    , m_color(color)
{
    setAccessibleName(text);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(font);
    setIconSize(QSize(12, 12));
    PaletteBinding::bind(this, QPalette::ButtonText, color);
    tint();
}

void ProviderLinkButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        tint();
}

void ProviderLinkButton::tint()
{
    // Resolves the colour for the button's current appearance at the moment of the call.
    setIcon(Icons::tintedIcon(m_symbol, 12, m_color.resolve(KitPainter::appearance(this))));
}

#include "moc_ProviderLinkButton.cpp"
