/*
 * Computes a popup's top-left position from its size, an anchor rectangle and the available screen
 * area, and looks up that area for a screen point.
 */
#include "ui/kit/PopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QPoint PopupPlacement::below(const QSize& size, const QRect& anchor, const QRect& available, int gap)
{
    int x = anchor.center().x() - size.width() / 2;
    // QRect::bottom() is one pixel above the real bottom edge, hence the +1 here and in the bounds
    // below.
    int y = anchor.bottom() + 1 + gap;
    // Flips only when below overflows and above fits: available height 800, anchor 700–719, gap 4,
    // popup 100 gives 724 below, overflowing, so y = 596.
    if (y + size.height() > available.bottom() + 1 && anchor.top() - gap - size.height() >= available.top())
        y = anchor.top() - gap - size.height();
    // The max keeps the upper bound from falling below the lower, so a popup wider than the area
    // sits at its left edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

QRect PopupPlacement::availableAround(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
