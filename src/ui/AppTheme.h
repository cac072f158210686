#pragma once

#include "ui/Appearance.h"

#include <QColor>
#include <QFont>

// The fixed colours, light/dark pairs and type scale of the application's theme, each made once
// on first use. The ...Dark member of a pair serves the dark appearance, the ...Light member every
// other one; pick() chooses by appearance.
//
// Sizes are device-independent pixels. Fonts are the application font at a pixel size.
class AppTheme {
public:
    static QColor primaryTextDark();
    static QColor primaryTextLight();
    static QColor secondaryTextDark();
    static QColor secondaryTextLight();
    static QColor accentDark();
    static QColor accentLight();
    static QColor cardBackgroundDark();
    static QColor cardBackgroundLight();
    static QColor cardBorderDark();
    static QColor cardBorderLight();
    static QColor tabBackgroundDark();
    static QColor tabBackgroundLight();
    static QColor themeBorderDark();
    static QColor themeBorderLight();
    static QColor rowSurfaceDark();
    static QColor rowSurfaceHighlightedDark();
    static QColor rowSurfaceLight();
    static QColor rowSurfaceHighlightedLight();
    static QColor surfaceDark();
    static QColor surfaceLight();
    static QColor translucentSurfaceDark();
    static QColor translucentSurfaceLight();
    static QColor subtleStroke();
    static QColor disabledFill();
    static QColor mediumAquamarine();
    static QColor danger();
    static QColor disabledText();
    // The desktop's plain window colour for an appearance (the start-up screen's tint).
    static QColor windowBackground(Appearance appearance);

    // The surface of a list row: the dark pair in the dark appearance, the light pair otherwise.
    static QColor rowSurface(bool isHighlighted, Appearance appearance);
    // `dark` in the dark appearance, `light` in any other.
    static QColor pick(Appearance appearance, const QColor& dark, const QColor& light)
    {
        return appearance == Appearance::dark ? dark : light;
    }

    // A colour with its alpha multiplied by `opacity`.
    static QColor withOpacity(QColor color, qreal opacity);

    // Type scale: the body and caption sizes are read once from the application font.
    static int bodyTextSize();
    static int captionTextSize();
    static QFont bodyFont();
    static QFont bodyMediumFont();
    static QFont bodyBoldFont();
    static QFont captionFont();
    static QFont captionSemiboldFont();
    static QFont title2Font();
    static QFont title3Font();
    static constexpr QFont::Weight lightWeight = QFont::Light;
    static constexpr QFont::Weight regularWeight = QFont::Normal;
    static constexpr QFont::Weight semiboldWeight = QFont::DemiBold;

    // The application font at `pixelSize` and `weight`.
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
    // The font of figures (digits of one width).
    static QFont roundedFont(int pixelSize, QFont::Weight weight = QFont::Normal);
};
