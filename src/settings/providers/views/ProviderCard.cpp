/*
 * Paints a rounded rectangle in the fill colour, resolved for the widget's appearance at the given
 * opacity, and then, when a border is set, an inner stroke at its own opacity. setColors() swaps
 * the colours and opacities and repaints; the radius stays as constructed.
 */
#include "settings/providers/views/ProviderCard.h"

#include "ui/AppTheme.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

ProviderCard::ProviderCard(const DynamicColor& fill, qreal fillOpacity, const std::optional<DynamicColor>& border, qreal borderOpacity,
                           qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_fillOpacity(fillOpacity)
    , m_border(border)
    , m_borderOpacity(borderOpacity)
    , m_radius(radius)
{
}

void ProviderCard::setColors(const DynamicColor& fill, qreal fillOpacity, const std::optional<DynamicColor>& border, qreal borderOpacity)
{
    m_fill = fill;
    m_fillOpacity = fillOpacity;
    m_border = border;
    m_borderOpacity = borderOpacity;
    update();
}

QColor ProviderCard::resolvedFill() const
{
    // Resolved on every call, so a change of appearance shows at the next paint without a call to
    // setColors().
    return AppTheme::withOpacity(m_fill.resolve(KitPainter::appearance(this)), m_fillOpacity);
}

void ProviderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    KitPainter::fill(painter, KitPainter::rounded(rect(), m_radius), resolvedFill());
    if (m_border)
        KitPainter::innerStroke(painter, rect(), m_radius, AppTheme::withOpacity(m_border->resolve(appearance), m_borderOpacity));
}

#include "moc_ProviderCard.cpp"
