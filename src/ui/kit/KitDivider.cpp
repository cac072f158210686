/*
 * Draws a one-pixel line whose thickness the constructor fixes and whose colour is resolved at
 * each paint from the widget's palette appearance, so it follows appearance changes.
 */
#include "ui/kit/KitDivider.h"

#include "ui/AppTheme.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

KitDivider::KitDivider(Qt::Orientation orientation, const DynamicColor& color, qreal opacity, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_opacity(opacity)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void KitDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::withOpacity(m_color.resolve(KitPainter::appearance(this)), m_opacity));
}

#include "moc_KitDivider.cpp"
