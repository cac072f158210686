#pragma once

#include "ui/DynamicColor.h"

// The chrome palette of the window kit: nine colours that follow the appearance. Each resolves to
// its dark components in the dark appearance and its light ones otherwise.
//   primaryText     titles and main foreground; fill of selected and prominent elements
//   secondaryText   subtitles
//   tertiaryText    faint text
//   hairline        1-pixel borders, icon tiles
//   faintHairline   hairline at half its opacity
//   inverseText     foreground on a primaryText fill
//   windowBase      window backdrop; base of outlined cards
//   cardFill        fill of glass cards and settings panels
//   sidebarBase     the main window's sidebar
class LoftPalette {
public:
    static const DynamicColor& primaryText();
    static const DynamicColor& secondaryText();
    static const DynamicColor& tertiaryText();
    static const DynamicColor& hairline();
    static const DynamicColor& faintHairline();
    static const DynamicColor& inverseText();
    static const DynamicColor& windowBase();
    static const DynamicColor& cardFill();
    static const DynamicColor& sidebarBase();
};
