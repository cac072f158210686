#pragma once

class QPalette;

// The two appearances the application draws in. Anything that is not clearly dark is light.
enum class Appearance { light, dark };

// Qt 6.4 has no colour-scheme query: a palette whose window colour is dark is the dark appearance.
Appearance appearanceOf(const QPalette& palette);

// The appearance of the application's current palette (light without a GUI application).
Appearance currentAppearance();
