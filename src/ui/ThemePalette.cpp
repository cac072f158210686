/*
 * Builds a complete QPalette for one appearance. It takes the window and text colours from
 * LoftPalette, adds fixed base, button, highlight and link colours, and greys the disabled text
 * roles.
 */
#include "ui/ThemePalette.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"

QPalette ThemePalette::make(Appearance appearance)
{
    const bool dark = appearance == Appearance::dark;
    const QColor window = LoftPalette::windowBase().resolve(appearance);
    const QColor text = LoftPalette::primaryText().resolve(appearance);
    const QColor secondary = LoftPalette::secondaryText().resolve(appearance);
    const QColor base = dark ? QColor(30, 30, 32) : QColor(255, 255, 255);
    const QColor button = dark ? QColor(44, 44, 46) : QColor(238, 238, 238);

    // The nine-colour constructor fills every colour group, deriving the bevel shades from the
    // button colour; the calls below then overwrite the main roles in all groups.
    QPalette palette(text, button, button.lighter(130), button.darker(160), button.darker(120), text, text, base, window);
    // Window must stay at windowBase because appearanceOf() reads its lightness: grey 18 in the
    // dark appearance and 250 in the light one fall on either side of 128.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, dark ? QColor(36, 36, 38) : QColor(246, 246, 246));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Highlight, dark ? QColor(90, 90, 96) : QColor(40, 40, 44));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, dark ? QColor(140, 180, 255) : QColor(30, 90, 200));
    const QColor disabled = AppTheme::disabledText();
    // Only the Disabled group of these three roles changes; the active and inactive groups keep
    // the text colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}
