#pragma once

#include "ui/DynamicColor.h"

#include <optional>

class KitLabel;

// The heading look: the title-3 font in the given colour, or without one in the primary text
// pair of the theme (white at 80 % in the dark appearance, black at 60 % otherwise).
class HeadlineTextStyle {
public:
    static void apply(KitLabel* label, const std::optional<DynamicColor>& color = std::nullopt);
    // The colour used when none is given.
    static DynamicColor defaultColor();
};
