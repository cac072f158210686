#pragma once

#include "meeting/files/views/MeetingCardPainter.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftSectionCard.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

// A section card of the Transcripts tab: the kit's section card, painted from slices. The
// transcript's card is as tall as the whole meeting, and drawing its antialiased shape (even the
// band of it in sight) costs the rasteriser on every frame the page repaints. At a whole pixel
// ratio the card is put together from a small one drawn once per radius, colours and ratio: its
// corners as they are, its edges and middle stretched from one-pixel slices, the pixels of the
// card drawn whole.
class MeetingSectionCard : public LoftSectionCard {
public:
    using LoftSectionCard::LoftSectionCard;

    // The small card: fill and inner hairline as the kit's glass card draws them.
    static QPixmap smallCard(int side, qreal ratio, qreal radius, const QColor& fill, const QColor& edge)
    {
        const QString key = QStringLiteral("qv.meetingSectionCard/%1@%2/%3/%4/%5")
                                .arg(side)
                                .arg(ratio)
                                .arg(radius)
                                .arg(fill.rgba(), 0, 16)
                                .arg(edge.rgba(), 0, 16);
        QPixmap card;
        if (QPixmapCache::find(key, &card))
            return card;
        card = QPixmap(int(side * ratio), int(side * ratio));
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter painter(&card);
        const QRectF shape(0, 0, side, side);
        KitPainter::fill(painter, KitPainter::rounded(shape, radius), fill);
        KitPainter::innerStroke(painter, shape, radius, edge);
        painter.end();
        QPixmapCache::insert(key, card);
        return card;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Device pixels per pixel of the card, the screen's ratio included: a screenshot may draw
        // at another ratio than the screen's.
        const QTransform toDevice = painter.deviceTransform();
        const qreal ratio = toDevice.m11();
        const int corner = int(std::ceil(radius())) + 2;
        const int side = 2 * corner + 1;
        if (ratio < 1 || ratio != std::floor(ratio) || toDevice.m22() != ratio || toDevice.type() > QTransform::TxScale || width() <= side
            || height() <= side) {
            painter.end();
            LoftSectionCard::paintEvent(event);
            return;
        }
        const Appearance appearance = KitPainter::appearance(this);
        const QPixmap card = smallCard(side, ratio, radius(), LoftPalette::cardFill().resolve(appearance),
                                       LoftPalette::hairline().resolve(appearance));
        painter.setClipRect(event->rect());
        // The edges and the middle only over the rows being painted: the card may be far taller.
        meetingcard::drawSlices(painter, card, corner, ratio, size(), event->rect());
    }
};
