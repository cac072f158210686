/*
 * Defines the window kit's chrome colours as dynamic colours. Each is built once in a
 * function-local static and returned by reference, so every caller shares one instance. Most pick
 * between fixed dark and light components by appearance; faintHairline is derived from hairline
 * each time it resolves.
 */
#include "ui/LoftPalette.h"

#include "ui/AppTheme.h"

namespace {

DynamicColor rgba(QColor dark, QColor light)
{
    return DynamicColor(QString(), [dark, light](Appearance appearance) { return appearance == Appearance::dark ? dark : light; });
}

// Alpha is a fraction from 0 to 1, set after the opaque construction, so an alpha of 0.5 gives
// half transparency.
QColor rgb(int red, int green, int blue, qreal alpha = 1.0)
{
    QColor color(red, green, blue);
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// Each expansion defines one accessor whose static is initialised on its first call, and C++ makes
// that initialisation thread-safe.
#define QV_LOFT_COLOR(member, dark, light)                                                                   \
    const DynamicColor& LoftPalette::member()                                                                \
    {                                                                                                        \
        static const DynamicColor color = rgba(dark, light);                                                 \
        return color;                                                                                        \
    }

QV_LOFT_COLOR(primaryText, rgb(245, 245, 245), rgb(14, 14, 14))
QV_LOFT_COLOR(secondaryText, rgb(245, 245, 245, 0.62), rgb(14, 14, 14, 0.62))
// Faint, but still at 4.5:1 on the window, the cards and the sidebar.
QV_LOFT_COLOR(tertiaryText, rgb(245, 245, 245, 0.50), rgb(14, 14, 14, 0.58))
QV_LOFT_COLOR(hairline, rgb(245, 245, 245, 0.14), rgb(14, 14, 14, 0.10))
QV_LOFT_COLOR(inverseText, rgb(14, 14, 14), rgb(245, 245, 245))
QV_LOFT_COLOR(windowBase, rgb(18, 18, 18), rgb(250, 250, 250))
QV_LOFT_COLOR(cardFill, rgb(52, 52, 52, 0.5), rgb(241, 241, 240, 0.5))
QV_LOFT_COLOR(sidebarBase, rgb(28, 28, 28), rgb(240, 240, 239))

#undef QV_LOFT_COLOR

const DynamicColor& LoftPalette::faintHairline()
{
    // Resolves hairline again on every call and halves its alpha, so the dark appearance's 0.14
    // becomes 0.07.
    static const DynamicColor color(QString(), [](Appearance appearance) {
        return AppTheme::withOpacity(hairline().resolve(appearance), 0.5);
    });
    return color;
}
