#pragma once

#include "platform/GlobalShortcut.h"

#include <optional>

// Translation between the stored form of a shortcut and X11: key codes of the stored form (US
// ANSI key positions) to key symbols, and its modifier mask to an X modifier mask. Command and
// Control both become Control, Option becomes Alt (Mod1).
namespace X11KeyMap {

// The key symbol of a stored key code; nothing for a code without a key here.
std::optional<unsigned long> keysymForKeyCode(int carbonKeyCode);
// The X modifier mask (ShiftMask, ControlMask, Mod1Mask) of a stored modifier mask.
unsigned int modifierMask(int carbonModifiers);

} // namespace X11KeyMap
