/*
 * Paints the main button's background in stages. It first keeps the bottom of the rect free for
 * the shadow, and shrinks the body about its centre while the button is pressed. It then draws
 * three shadow layers, the gradient body and a faint white rim. Loading halves the shadow's
 * offset, lowers the shadow's opacity and fades the gradient.
 */
#include "onboarding/views/EnhancedPrimaryButtonStyle.h"

#include "ui/AppTheme.h"
#include "ui/kit/KitPainter.h"

#include <QLinearGradient>
#include <QPainter>

void EnhancedPrimaryButtonStyle::paintBackground(QPainter& painter, const QRectF& rect, bool pressed) const
{
    const QColor start = QColor::fromRgbF(0.16f, 0.43f, 0.98f);
    const QColor end = QColor::fromRgbF(0.11f, 0.32f, 0.96f);
    const qreal radius = 24;
    // Example: a 300×60 rect that is not loading leaves a 300×48 body. The three shadow layers
    // then sit 4, 8 and 12 pixels below it.
    const qreal shadowOffset = isLoading ? 6 : 12;
    const qreal shadowOpacity = isLoading ? 0.25 : 0.38;

    // save() and restore() keep the antialiasing hint from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF body = rect.adjusted(0, 0, 0, -shadowOffset);
    // Example: the pressed scale of 0.985 turns a 300×48 body into 295.5×47.28 about the same
    // centre.
    if (pressed) {
        const qreal scale = pressedScale();
        const QPointF centre = body.center();
        body = QRectF(centre.x() - body.width() * scale / 2, centre.y() - body.height() * scale / 2, body.width() * scale,
                      body.height() * scale);
    }
    // A soft shadow in the end colour below the body.
    for (int layer = 3; layer >= 1; --layer) {
        const qreal grow = layer * 2.0;
        painter.fillPath(KitPainter::rounded(body.translated(0, shadowOffset * layer / 3.0).adjusted(-grow, -grow / 2, grow, grow / 2),
                                             radius + grow),
                         AppTheme::withOpacity(end, shadowOpacity / 4.0));
    }
    QLinearGradient fill(body.topLeft(), body.bottomRight());
    fill.setColorAt(0, isLoading ? AppTheme::withOpacity(start, 0.70) : start);
    fill.setColorAt(1, isLoading ? AppTheme::withOpacity(end, 0.65) : end);
    painter.fillPath(KitPainter::rounded(body, radius), fill);
    KitPainter::innerStroke(painter, body, radius, AppTheme::withOpacity(Qt::white, 0.18));
    painter.restore();
}
