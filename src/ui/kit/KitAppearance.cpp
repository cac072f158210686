#include "ui/kit/KitAppearance.h"

#include "ui/ThemePalette.h"

#include <QWidget>

void KitAppearance::apply(QWidget* widget, Appearance appearance)
{
    if (appearanceOf(widget->palette()) == appearance && widget->testAttribute(Qt::WA_SetPalette))
        return;
    widget->setPalette(ThemePalette::make(appearance));
}
