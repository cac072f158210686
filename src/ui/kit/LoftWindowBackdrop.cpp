/*
 * Paints the widget as two full-rect layers: an opaque base colour, then a translucent tint of the
 * palette's window base over it. Both colours are chosen from the widget's appearance and the two
 * flags. Each setter repaints only when its value actually changes.
 */
#include "ui/kit/LoftWindowBackdrop.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

LoftWindowBackdrop::LoftWindowBackdrop(bool isTransparent, QWidget* parent)
    : QWidget(parent)
    , m_transparent(isTransparent)
{
}

void LoftWindowBackdrop::setTransparent(bool transparent)
{
    if (m_transparent == transparent)
        return;
    m_transparent = transparent;
    update();
}

void LoftWindowBackdrop::setReduceTransparency(bool reduce)
{
    if (m_reduceTransparency == reduce)
        return;
    m_reduceTransparency = reduce;
    update();
}

QColor LoftWindowBackdrop::baseLayerColor() const
{
    const Appearance appearance = KitPainter::appearance(this);
    // Reduced transparency takes precedence over the see-through flag in both layers.
    if (m_reduceTransparency)
        return LoftPalette::windowBase().resolve(appearance);
    // Under the tint: the desktop material, or the plain window colour.
    if (m_transparent)
        return appearance == Appearance::dark ? QColor(44, 44, 48) : QColor(226, 226, 230);
    return AppTheme::windowBackground(appearance);
}

QColor LoftWindowBackdrop::tintColor() const
{
    const Appearance appearance = KitPainter::appearance(this);
    const QColor base = LoftPalette::windowBase().resolve(appearance);
    const bool dark = appearance == Appearance::dark;
    if (m_reduceTransparency)
        return base;
    if (m_transparent)
        return AppTheme::withOpacity(base, dark ? 0.2 : 0.36);
    return AppTheme::withOpacity(base, dark ? 0.54 : 0.6);
}

void LoftWindowBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Base first, tint second; the tint's alpha decides how much of the base shows through.
    painter.fillRect(rect(), baseLayerColor());
    painter.fillRect(rect(), tintColor());
}

#include "moc_LoftWindowBackdrop.cpp"
