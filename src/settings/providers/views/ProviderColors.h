#pragma once

#include "ui/DynamicColor.h"

// The colours the provider and tool pages draw with, as the theme names them.
namespace ProviderColors {

// The primary and secondary text pairs, chosen by the appearance.
DynamicColor primaryText();
DynamicColor secondaryText();
// The desktop's green, red and grey of status texts and boxes.
DynamicColor green();
DynamicColor red();
DynamicColor gray();

} // namespace ProviderColors
