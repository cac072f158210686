#pragma once

#include "ui/Appearance.h"

class QWidget;

// Puts a widget and everything inside it into an appearance: sets the theme's Qt palette on it.
// Kit widgets read the appearance back from their palette when they paint, so this is all a
// window, sheet, menu or test needs to switch between light and dark.
class KitAppearance {
public:
    static void apply(QWidget* widget, Appearance appearance);
};
