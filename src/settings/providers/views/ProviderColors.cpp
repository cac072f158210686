/*
 * Builds each provider-page colour as a DynamicColor. The text colours and green resolve per
 * appearance through AppTheme::pick, while red and gray are fixed and look the same in any
 * appearance.
 */
#include "settings/providers/views/ProviderColors.h"

#include "ui/AppTheme.h"

DynamicColor ProviderColors::primaryText()
{
    return DynamicColor(QString(), [](Appearance appearance) {
        return AppTheme::pick(appearance, AppTheme::primaryTextDark(), AppTheme::primaryTextLight());
    });
}

DynamicColor ProviderColors::secondaryText()
{
    return DynamicColor(QString(), [](Appearance appearance) {
        return AppTheme::pick(appearance, AppTheme::secondaryTextDark(), AppTheme::secondaryTextLight());
    });
}

DynamicColor ProviderColors::green()
{
    return DynamicColor(QString(), [](Appearance appearance) {
        // Following the order in the two text colours above, the first colour is the
        // dark-appearance one and the second the light one.
        return AppTheme::pick(appearance, QColor(48, 209, 88), QColor(40, 167, 69));
    });
}

DynamicColor ProviderColors::red()
{
    return DynamicColor::fixed(AppTheme::danger());
}

DynamicColor ProviderColors::gray()
{
    return DynamicColor::fixed(QColor(142, 142, 147));
}
