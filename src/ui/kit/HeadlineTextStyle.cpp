/*
 * Applies the title-3 font and a colour to a KitLabel. defaultColor builds a DynamicColor that
 * picks the theme's dark or light primary text colour for each appearance.
 */
#include "ui/kit/HeadlineTextStyle.h"

#include "ui/AppTheme.h"
#include "ui/kit/KitLabel.h"

void HeadlineTextStyle::apply(KitLabel* label, const std::optional<DynamicColor>& color)
{
    label->setFont(AppTheme::title3Font());
    label->setColor(color.value_or(defaultColor()));
}

DynamicColor HeadlineTextStyle::defaultColor()
{
    // The colour comes from the lambda, so it follows whichever appearance it is resolved for.
    return DynamicColor(QString(), [](Appearance appearance) {
        return AppTheme::pick(appearance, AppTheme::primaryTextDark(), AppTheme::primaryTextLight());
    });
}
