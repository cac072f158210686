#pragma once

#include "ui/Appearance.h"

#include <QPalette>

// The Qt palette of an appearance, built from the theme's colours, so that plain Qt controls
// (scroll bars, menus, combo boxes) match the kit's own. A window or page that sets it decides
// the appearance of everything inside: the kit reads the appearance back from the window colour
// of a widget's palette (appearanceOf()).
class ThemePalette {
public:
    static QPalette make(Appearance appearance);
};
