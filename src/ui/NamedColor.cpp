/*
 * Builds the palette's named dynamic colours and looks them up by name. Most pair a dark and a
 * light AppTheme accessor under a fixed name. The accent comes from AppAccentColor, and the form
 * background is computed from hex text at reduced opacity. byName makes each candidate afresh and
 * compares names, caching nothing.
 */
#include "ui/NamedColor.h"

#include "ui/AppAccentColor.h"
#include "ui/AppTheme.h"
#include "ui/HexColor.h"

namespace {

// Stores the two function pointers rather than their colours, so each resolve calls the AppTheme
// accessor for the chosen side.
DynamicColor pair(const char* name, QColor (*dark)(), QColor (*light)())
{
    return DynamicColor(QString::fromLatin1(name),
                        [dark, light](Appearance appearance) { return appearance == Appearance::dark ? dark() : light(); });
}

} // namespace

DynamicColor NamedColor::accent() { return AppAccentColor::color(); }
DynamicColor NamedColor::textPrimary() { return pair("AppTextPrimary", &AppTheme::primaryTextDark, &AppTheme::primaryTextLight); }
DynamicColor NamedColor::textSecondary() { return pair("AppTextSecondary", &AppTheme::secondaryTextDark, &AppTheme::secondaryTextLight); }
DynamicColor NamedColor::cardBackground() { return pair("AppCardBackground", &AppTheme::cardBackgroundDark, &AppTheme::cardBackgroundLight); }
DynamicColor NamedColor::cardBorder() { return pair("AppCardBorder", &AppTheme::cardBorderDark, &AppTheme::cardBorderLight); }
DynamicColor NamedColor::tabBackground() { return pair("AppTabBackground", &AppTheme::tabBackgroundDark, &AppTheme::tabBackgroundLight); }
DynamicColor NamedColor::themeBorder() { return pair("AppThemeBorder", &AppTheme::themeBorderDark, &AppTheme::themeBorderLight); }

DynamicColor NamedColor::formBackground()
{
    // Made from its hex texts each time, it has no stored members.
    return DynamicColor(QStringLiteral("AppFormBackground"), [](Appearance appearance) {
        return appearance == Appearance::dark ? AppTheme::withOpacity(HexColor::fromHex(QStringLiteral("121213")), 0.25)
                                              : AppTheme::withOpacity(HexColor::fromHex(QStringLiteral("FFFFFF")), 0.24);
    });
}

std::optional<DynamicColor> NamedColor::byName(const QString& name)
{
    // Candidates are tried in this order, and the first whose name matches exactly is returned;
    // the QString comparison is case-sensitive, so a name in another case gives nothing.
    for (DynamicColor (*make)() : {&NamedColor::accent, &NamedColor::textPrimary, &NamedColor::textSecondary,
                                   &NamedColor::cardBackground, &NamedColor::cardBorder, &NamedColor::formBackground,
                                   &NamedColor::tabBackground, &NamedColor::themeBorder}) {
        DynamicColor color = make();
        if (color.name() == name)
            return color;
    }
    return std::nullopt;
}
