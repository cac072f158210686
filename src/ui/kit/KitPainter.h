#pragma once

#include "ui/Appearance.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

// Drawing shared by the kit's painted widgets: rounded shapes, inner borders, the glass fill and
// the keyboard focus ring. Every rounded shape is antialiased.
class KitPainter {
public:
    // The appearance a widget draws in: the one its palette shows.
    static Appearance appearance(const QWidget* widget);

    static QPainterPath rounded(const QRectF& rect, qreal radius);
    static QPainterPath capsule(const QRectF& rect);
    static void fill(QPainter& painter, const QPainterPath& shape, const QColor& color);
    // A border of `width` drawn inside the shape's rectangle.
    static void innerStroke(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width = 1.0);
    // A border centred on the shape's edge.
    static void centredStroke(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal width = 1.0);
    // The clear glass: a faint translucent fill and a hairline rim; the interactive variant
    // brightens under the pointer and while pressed.
    static void glass(QPainter& painter, const QPainterPath& shape, Appearance appearance, bool interactive = false,
                      bool hovered = false, bool pressed = false);
    // The ring that shows keyboard focus around a shape: the accent on its edge with a band of the
    // window's colour inside, visible on any fill in both appearances.
    static void focusRing(QPainter& painter, const QPainterPath& shape, Appearance appearance);
};
