#pragma once

#include <QRectF>

class QPainter;

// The look of the welcome screen's main button: a blue gradient on a rounded rectangle with a
// faint white rim and a shadow, dimmed while loading, scaled down a little while pressed. It
// changes only the look: the button stays clickable and draws no spinner of its own.
class EnhancedPrimaryButtonStyle {
public:
    explicit EnhancedPrimaryButtonStyle(bool isLoading = false)
        : isLoading(isLoading)
    {
    }

    // Paints the background into `rect` (the button's whole area, shadow included).
    void paintBackground(QPainter& painter, const QRectF& rect, bool pressed) const;
    // The scale of the whole button while pressed.
    static qreal pressedScale() { return 0.985; }

    bool isLoading = false;
};
