/*
 * Picks the accent by appearance and wraps that choice in a named dynamic colour.
 */
#include "ui/AppAccentColor.h"

#include "ui/AppTheme.h"

QColor AppAccentColor::provide(Appearance appearance)
{
    return appearance == Appearance::dark ? AppTheme::accentDark() : AppTheme::accentLight();
}

DynamicColor AppAccentColor::color()
{
    return DynamicColor(QString::fromLatin1(name), &AppAccentColor::provide);
}
