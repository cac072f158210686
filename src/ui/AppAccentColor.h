#pragma once

#include "storage/ColorValue.h"
#include "ui/Appearance.h"
#include "ui/DynamicColor.h"

#include <QColor>

// The named accent colour "AppAccentColor": the theme's dark accent in the dark appearance, its
// light accent otherwise.
class AppAccentColor {
public:
    static constexpr const char* name = ColorValue::accentName;

    // The provider behind the named colour.
    static QColor provide(Appearance appearance);
    // A new dynamic colour with that name and provider.
    static DynamicColor color();
};
