#pragma once

// What the kit adds to the application for keyboard and screen-reader users, installed once per
// application by the first kit control built (and by the application at start):
// - Return and Enter press the focused push button anywhere, not only a dialog's default button;
// - sidebar cards are announced as page tabs, selected or not, rather than as check boxes.
namespace KitAccessibility {

void install();

} // namespace KitAccessibility
