#include "ui/AppTheme.h"

#include "ui/HexColor.h"

QColor AppTheme::accentDark()
{
    static const QColor color = HexColor::fromHex(QStringLiteral("F5F5F5"));
    return color;
}

QColor AppTheme::accentLight()
{
    static const QColor color = HexColor::fromHex(QStringLiteral("0E0E0E"));
    return color;
}
