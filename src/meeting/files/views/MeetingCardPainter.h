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

// The key of a card's look at a pixel ratio, for the pixmap cache.
inline QString cacheKey(const QString& kind, const QSize& size, qreal ratio, const MeetingCardLook& look)
{
    return QStringLiteral("qv.meetingCard.%1/%2x%3@%4/%5/%6/%7/%8/%9")
        .arg(kind)
        .arg(size.width())
        .arg(size.height())
        .arg(ratio)
        .arg(look.radius)
        .arg(look.fill.rgba(), 0, 16)
        .arg(look.overlay.isValid() ? look.overlay.rgba() : 0u, 0, 16)
        .arg(look.edge.rgba(), 0, 16)
        .arg(look.innerEdge.isValid() ? look.innerEdge.rgba() : 0u, 0, 16);
}

// The card drawn once at `size` (logical pixels) and kept in the pixmap cache.
inline QPixmap cachedCard(const QSize& size, qreal ratio, const MeetingCardLook& look, const QString& kind)
{
    const QString key = cacheKey(kind, size, ratio, look);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        card = QPixmap(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter cardPainter(&card);
        draw(cardPainter, QRectF(QPointF(), QSizeF(size)), look);
        cardPainter.end();
        QPixmapCache::insert(key, card);
    }
    return card;
}

// Draws a card of `size` (logical pixels, from the top left) out of `card`, a card 2 * `corner`
// + 1 pixels square drawn at the whole pixel ratio `ratio`: its four corners as they are, its
// edges and middle stretched from the one-pixel slices through its centre. The straight parts of
// a card are the same all along, so the pixels are those of the card drawn whole at `size`. Of
// the edges and the middle, only the rows `rows` holds are drawn (all of them when it is empty):
// a card far taller than the window paints only the band in sight.
inline void drawSlices(QPainter& painter, const QPixmap& card, int corner, qreal ratio, const QSize& size, const QRect& rows = QRect())
{
    const int width = size.width(), height = size.height();
    const int small = 2 * corner + 1;
    const int right = width - corner, bottom = height - corner, far = small - corner;
    const int across = width - 2 * corner;
    const int top = rows.isEmpty() ? corner : std::max(corner, rows.top());
    const int down = (rows.isEmpty() ? bottom : std::min(bottom, rows.bottom() + 1)) - top;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto piece = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        if (w > 0 && h > 0 && (rows.isEmpty() || rows.intersects(QRect(x, y, w, h))))
            painter.drawPixmap(QRectF(x, y, w, h), card, QRectF(sx * ratio, sy * ratio, sw * ratio, sh * ratio));
    };
    piece(0, 0, corner, corner, 0, 0, corner, corner);
    piece(right, 0, corner, corner, far, 0, corner, corner);
    piece(0, bottom, corner, corner, 0, far, corner, corner);
    piece(right, bottom, corner, corner, far, far, corner, corner);
    piece(corner, 0, across, corner, corner, 0, 1, corner);
    piece(corner, bottom, across, corner, corner, far, 1, corner);
    piece(0, top, corner, down, 0, corner, corner, 1);
    piece(right, top, corner, down, far, corner, corner, 1);
    piece(corner, top, across, down, corner, corner, 1, 1);
    painter.restore();
}

// Paints the card over `size` from the top left, or over the whole of `widget`. At a whole-number
// pixel ratio the card is put together from slices of a small one drawn once per radius, colours
// and ratio (drawSlices()): a large panel then costs a few blits instead of an antialiased shape
// as big as itself on every paint.
inline void paint(QPainter& painter, const QSize& size, qreal ratio, const MeetingCardLook& look)
{
    const int width = size.width(), height = size.height();
    if (width <= 0 || height <= 0)
        return;
    const int corner = int(std::ceil(look.radius)) + 2;
    const int small = 2 * corner + 1;
    if (ratio == std::floor(ratio) && width > small && height > small) {
        drawSlices(painter, cachedCard(QSize(small, small), ratio, look, QStringLiteral("slices")), corner, ratio, size);
        return;
    }
    const QSize pixels(int(std::ceil(width * ratio)), int(std::ceil(height * ratio)));
    // Large panels at other ratios are drawn directly: their pixmaps would crowd the cache out.
    if (qint64(pixels.width()) * pixels.height() > 256 * 1024) {
        painter.save();
        draw(painter, QRectF(QPointF(), QSizeF(size)), look);
        painter.restore();
        return;
    }
    painter.drawPixmap(0, 0, cachedCard(size, ratio, look, QStringLiteral("whole")));
}

inline void paint(QPainter& painter, const QWidget& widget, const MeetingCardLook& look)
{
    // Device pixels per pixel of the widget, as the painter draws: a picture of the window may be
    // drawn at another ratio than the screen's.
    const QTransform toDevice = painter.deviceTransform();
    const bool scaled = toDevice.type() <= QTransform::TxScale && toDevice.m11() == toDevice.m22() && toDevice.m11() >= 1;
    paint(painter, widget.size(), scaled ? toDevice.m11() : widget.devicePixelRatioF(), look);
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
