#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a popup of `size` goes beside an `anchor` (both in screen coordinates): centred under
// the anchor, `gap` below it; above it where the screen has no room below; then moved along
// both axes as far as it takes to lie wholly on the `available` part of the screen.
namespace PopupPlacement {

QPoint below(const QSize& size, const QRect& anchor, const QRect& available, int gap = 0);

// The available geometry of the screen that holds `point`; the primary screen's when none does.
QRect availableAround(const QPoint& point);

} // namespace PopupPlacement
