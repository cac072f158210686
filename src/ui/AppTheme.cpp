/*
 * Holds the application's palette, font sizes and fonts. Each named colour comes from a macro that
 * defines an accessor, which builds its QColor once in a function-local static. The hex helper
 * parses a hex string and scales its alpha through withOpacity. Accessors that depend on
 * appearance pick between the dark and light members. The font accessors derive pixel sizes from
 * the desktop font once per process.
 */
#include "ui/AppTheme.h"

#include "ui/HexColor.h"

#include <QGuiApplication>

#include <algorithm>

namespace {

QColor hex(const char* text, qreal opacity = 1.0)
{
    return AppTheme::withOpacity(HexColor::fromHex(QString::fromLatin1(text)), opacity);
}

} // namespace

// Function-local statics are initialised on the first call and only once, even across threads, so
// every later call returns the same colour.
#define QV_THEME_COLOR(member, expression)                                                                   \
    QColor AppTheme::member()                                                                                \
    {                                                                                                        \
        static const QColor color = expression;                                                              \
        return color;                                                                                        \
    }

QV_THEME_COLOR(primaryTextDark, hex("FFFFFF", 0.8))
QV_THEME_COLOR(primaryTextLight, hex("000000", 0.6))
QV_THEME_COLOR(secondaryTextDark, hex("FFFFFF", 0.6))
// 0.58 rather than half black: 4.5:1 on the light window and cards.
QV_THEME_COLOR(secondaryTextLight, hex("000000", 0.58))
QV_THEME_COLOR(accentDark, hex("F5F5F5"))
QV_THEME_COLOR(accentLight, hex("0E0E0E"))
QV_THEME_COLOR(cardBackgroundDark, hex("131314", 0.34))
QV_THEME_COLOR(cardBackgroundLight, hex("FFFFFF", 0.24))
QV_THEME_COLOR(cardBorderDark, hex("FFFFFF", 0.6))
QV_THEME_COLOR(cardBorderLight, hex("DBDBDB", 0.8))
QV_THEME_COLOR(tabBackgroundDark, hex("2D2E33", 0.1))
QV_THEME_COLOR(tabBackgroundLight, hex("000000", 0.03))
QV_THEME_COLOR(themeBorderDark, withOpacity(Qt::white, 0.1))
QV_THEME_COLOR(themeBorderLight, withOpacity(Qt::black, 0.15))
QV_THEME_COLOR(rowSurfaceDark, hex("1E1E20", 0.3))
QV_THEME_COLOR(rowSurfaceHighlightedDark, hex("2D2E33", 0.56))
QV_THEME_COLOR(rowSurfaceLight, hex("EFEFEF", 0.28))
QV_THEME_COLOR(rowSurfaceHighlightedLight, hex("F5F5F5", 0.62))
QV_THEME_COLOR(surfaceDark, hex("19191B"))
QV_THEME_COLOR(surfaceLight, hex("FEFEFE"))
QV_THEME_COLOR(translucentSurfaceDark, hex("19191B", 0.6))
QV_THEME_COLOR(translucentSurfaceLight, hex("FFFFFF", 0.45))
QV_THEME_COLOR(subtleStroke, withOpacity(Qt::white, 0.08))
QV_THEME_COLOR(disabledFill, withOpacity(Qt::gray, 0.6))
QV_THEME_COLOR(mediumAquamarine, hex("66CDAA"))
// The desktop's usual red, and grey for disabled text.
QV_THEME_COLOR(danger, QColor(255, 59, 48))
QV_THEME_COLOR(disabledText, QColor(128, 128, 128, 200))

#undef QV_THEME_COLOR

QColor AppTheme::windowBackground(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(36, 36, 38) : QColor(236, 236, 236);
}

QColor AppTheme::rowSurface(bool isHighlighted, Appearance appearance)
{
    if (appearance == Appearance::dark)
        return isHighlighted ? rowSurfaceHighlightedDark() : rowSurfaceDark();
    return isHighlighted ? rowSurfaceHighlightedLight() : rowSurfaceLight();
}

QColor AppTheme::withOpacity(QColor color, qreal opacity)
{
    // Opacity multiplies the colour's existing alpha rather than replacing it, and the product is
    // clamped. An alpha of 0.5 with opacity 0.4 gives 0.2; with opacity 3 it gives 1.0.
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

int AppTheme::bodyTextSize()
{
    // The desktop's font size as pixels, but never below the 13 the layouts are drawn for.
    static const int size = [] {
        // Without a QGuiApplication, as with a plain QCoreApplication or before any application
        // exists, a default QFont stands in.
        const QFont base = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font() : QFont();
        // A font set in points reports a pixelSize of -1, so the points are converted at 96 dpi.
        // 10 pt gives 13.33, rounded to 13, and 11 pt gives 15.
        const int pixels = base.pixelSize() > 0 ? base.pixelSize() : qRound(base.pointSizeF() * 96.0 / 72.0);
        // The result stays between 13 and 16 pixels: 12 pt (16 px) stays 16, while 9 pt (12 px)
        // becomes 13.
        return std::clamp(pixels, 13, 16);
    }();
    return size;
}

int AppTheme::captionTextSize()
{
    // The caption is two pixels below the body size but at least 11: body 13 gives 11, and body 16
    // gives 14. Both sizes are cached, so later changes to the desktop font are not seen.
    static const int size = std::max(11, bodyTextSize() - 2);
    return size;
}

QFont AppTheme::font(int pixelSize, QFont::Weight weight)
{
    QFont result = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font() : QFont();
    // setPixelSize replaces any point size the desktop font had, so every font built here is sized
    // in pixels.
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QFont AppTheme::roundedFont(int pixelSize, QFont::Weight weight)
{
    // DejaVu and most desktop sans fonts already draw digits of one width.
    return font(pixelSize, weight);
}

QFont AppTheme::bodyFont() { return font(bodyTextSize()); }
QFont AppTheme::bodyMediumFont() { return font(bodyTextSize(), QFont::Medium); }
QFont AppTheme::bodyBoldFont() { return font(bodyTextSize(), QFont::Bold); }
QFont AppTheme::captionFont() { return font(captionTextSize()); }
QFont AppTheme::captionSemiboldFont() { return font(captionTextSize(), QFont::DemiBold); }
// Title sizes are fixed pixel values and do not follow the desktop font.
QFont AppTheme::title2Font() { return font(17); }
QFont AppTheme::title3Font() { return font(15); }
