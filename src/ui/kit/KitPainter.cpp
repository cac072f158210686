/*
 * Shared drawing helpers for kit widgets and the kit style: path builders that clamp corner radii,
 * and fills and strokes that save and restore the painter, so callers keep their pen, brush and
 * hints. A widget's appearance is read from its palette, the same source the style reads options
 * from.
 */
#include "ui/kit/KitPainter.h"

#include <QPainter>
#include <QWidget>

Appearance KitPainter::appearance(const QWidget* widget)
{
    return appearanceOf(widget->palette());
}

QPainterPath KitPainter::rounded(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // The radius is clamped to half the shorter side: radius 8 on a 10-high rect becomes 5, a
    // capsule rather than overlapping arcs.
    const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2.0);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath KitPainter::capsule(const QRectF& rect)
{
    return rounded(rect, qMin(rect.width(), rect.height()) / 2.0);
}

void KitPainter::fill(QPainter& painter, const QPainterPath& shape, const QColor& color)
{
    // A fully transparent colour paints nothing and returns early.
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, color);
    painter.restore();
}

void KitPainter::innerStroke(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width)
{
    // The half-width inset keeps the whole stroke inside rect: width 2 and radius 8 stroke a path
    // inset by 1 with radius 7.
    const qreal inset = width / 2.0;
    centredStroke(painter, rounded(rect.adjusted(inset, inset, -inset, -inset), qMax(0.0, radius - inset)), color, width);
}

void KitPainter::centredStroke(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Flat caps and miter joins keep square corners sharp; the miter limit of 10 stops them being
    // bevelled.
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void KitPainter::glass(QPainter& painter, const QPainterPath& shape, Appearance appearance, bool interactive, bool hovered,
                       bool pressed)
{
    const bool dark = appearance == Appearance::dark;
    qreal lift = 0.0;
    // Pressed wins over hovered, adding 0.10 or 0.05 to the tint's alpha; a non-interactive shape
    // never lifts.
    if (interactive)
        lift = pressed ? 0.10 : (hovered ? 0.05 : 0.0);
    QColor tint = dark ? QColor(255, 255, 255) : QColor(255, 255, 255);
    tint.setAlphaF(dark ? 0.06 + lift : 0.55 + lift);
    fill(painter, shape, tint);
    QColor rim = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    rim.setAlphaF(dark ? 0.16 : 0.10);
    centredStroke(painter, shape, rim, 1.0);
}

void KitPainter::focusRing(QPainter& painter, const QPainterPath& shape, Appearance appearance)
{
    const bool dark = appearance == Appearance::dark;
    // Inside the ring a band of the window's colour, so that the ring stands out on a filled
    // button of either colour (a light button in the dark appearance, a dark one in the light).
    painter.save();
    // Clipped to the inside, only 2.5 of the 5-pixel band shows; the 2-pixel ring drawn next
    // covers 1 of that, leaving a 1.5-pixel band inside it.
    painter.setClipPath(shape, Qt::IntersectClip);
    centredStroke(painter, shape, dark ? QColor(18, 18, 18) : QColor(255, 255, 255), 5.0);
    painter.restore();
    const QColor ring = dark ? QColor(120, 165, 255) : QColor(40, 100, 220);
    centredStroke(painter, shape, ring, 2.0);
}
