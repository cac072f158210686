#pragma once

#include "ui/DynamicColor.h"

#include <QString>

#include <optional>

// The named colours of the palette that follow the appearance: "AppAccentColor",
// "AppTextPrimary", "AppTextSecondary", "AppCardBackground", "AppCardBorder",
// "AppFormBackground", "AppTabBackground" and "AppThemeBorder". Each call makes a new dynamic
// colour with that name; it resolves to the dark or light value each time it is drawn.
class NamedColor {
public:
    static DynamicColor accent();
    static DynamicColor textPrimary();
    static DynamicColor textSecondary();
    static DynamicColor cardBackground();
    static DynamicColor cardBorder();
    static DynamicColor formBackground();
    static DynamicColor tabBackground();
    static DynamicColor themeBorder();

    // The colour of that name; nothing for a name the palette does not have.
    static std::optional<DynamicColor> byName(const QString& name);
};
