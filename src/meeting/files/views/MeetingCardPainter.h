#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

#include <cmath>

// The rounded cards of the meeting screens (point cards, chat messages, reference and suggestion
// cards, the guidance panel): a fill, an optional overlay over it, a 1-pixel edge inside the shape
// and an optional second edge inside that. An antialiased shape costs the rasteriser every time
// it is drawn, and a column repaints a dozen of them on every scroll step, so a card of modest size
// is drawn once per size, colours and pixel ratio and blitted after that.
struct MeetingCardLook {
    qreal radius = 10;
    QColor fill;
    QColor overlay; // invalid: none
    QColor edge;
    QColor innerEdge; // invalid: none
};

namespace meetingcard {

inline void draw(QPainter& painter, const QRectF& bounds, const MeetingCardLook& look)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, look.radius, look.radius);
    painter.fillPath(shape, look.fill);
    if (look.overlay.isValid())
        painter.fillPath(shape, look.overlay);
    painter.setPen(QPen(look.edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    if (look.innerEdge.isValid()) {
        QPainterPath inner;
        inner.addRoundedRect(box.adjusted(1, 1, -1, -1), look.radius - 1, look.radius - 1);
        painter.setPen(QPen(look.innerEdge, 1));
        painter.drawPath(inner);
    }
}

// Paints the card over the whole of `widget`.
inline void paint(QPainter& painter, const QWidget& widget, const MeetingCardLook& look)
{
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels(int(std::ceil(widget.width() * ratio)), int(std::ceil(widget.height() * ratio)));
    // Large panels are drawn directly: their pixmaps would crowd the cache out.
    if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > 256 * 1024) {
        painter.save();
        draw(painter, QRectF(widget.rect()), look);
        painter.restore();
        return;
    }
    const QString key = QStringLiteral("qv.meetingCard/%1x%2@%3/%4/%5/%6/%7/%8")
                            .arg(widget.width())
                            .arg(widget.height())
                            .arg(ratio)
                            .arg(look.radius)
                            .arg(look.fill.rgba(), 0, 16)
                            .arg(look.overlay.isValid() ? look.overlay.rgba() : 0u, 0, 16)
                            .arg(look.edge.rgba(), 0, 16)
                            .arg(look.innerEdge.isValid() ? look.innerEdge.rgba() : 0u, 0, 16);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        card = QPixmap(pixels);
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter cardPainter(&card);
        draw(cardPainter, QRectF(widget.rect()), look);
        cardPainter.end();
        QPixmapCache::insert(key, card);
    }
    painter.drawPixmap(0, 0, card);
}

// The outlined card of a reference or a suggestion: the window's base, partly see-through, inside
// a hairline, in the appearance of the widget's window.
inline void paintOutlined(QPainter& painter, const QWidget& widget, const QColor& base, const QColor& hairline)
{
    QColor fill = base;
    fill.setAlphaF(0.55);
    paint(painter, widget, {14, fill, QColor(), hairline, QColor()});
}

} // namespace meetingcard
