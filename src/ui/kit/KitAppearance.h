#pragma once

#include "ui/Appearance.h"

class QWidget;

// Puts a widget and everything inside it into an appearance: sets the theme's Qt palette on it.
// Kit widgets read the appearance back from their palette when they paint, so this is all a
// window, sheet, menu or test needs to switch between light and dark.
class KitAppearance {
public:
    static void apply(QWidget* widget, Appearance appearance);

    // Menus, menu bars and alerts are their own windows and do not take a palette from the
    // window that opens them. This gives every one of them, made now or later, the appearance
    // the application chose, so that a light window never opens a dark menu.
    static void applyToPopups(Appearance appearance);
    // Hands menus, menu bars and alerts back to the desktop's appearance.
    static void releasePopups();
};
