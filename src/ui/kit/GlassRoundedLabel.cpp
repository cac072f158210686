/*
 * Draws a glass rounded rectangle behind the label's own text, then lets KitLabel paint the text
 * over it.
 */
#include "ui/kit/GlassRoundedLabel.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

GlassRoundedLabel::GlassRoundedLabel(const QString& text, qreal radius, QWidget* parent)
    : KitLabel(text, AppTheme::font(14), LoftPalette::primaryText(), parent)
    , m_radius(radius)
{
    setWordWrap(true);
    setContentsMargins(12, 12, 12, 12);
}

void GlassRoundedLabel::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        // The half-pixel inset keeps the glass edge's antialiasing inside the widget.
        KitPainter::glass(painter, KitPainter::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius), KitPainter::appearance(this));
    }
    KitLabel::paintEvent(event);
}

#include "moc_GlassRoundedLabel.cpp"
