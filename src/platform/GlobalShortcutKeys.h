#pragma once

#include "platform/GlobalShortcut.h"

#include <QString>
#include <Qt>

#include <optional>

// Between Qt's keys and the stored form of a global shortcut: what a shortcut-recorder control
// stores for a key press, and how a stored shortcut reads ("Ctrl+Shift+."). Control and Command
// both read as Ctrl; Option reads as Alt.
class GlobalShortcutKeys {
public:
    // The shortcut for a key press with these modifiers; nothing for a key without a stored code
    // or a press without Control or Alt (a plain key would take over typing everywhere), except
    // the function keys, which may stand alone.
    static std::optional<GlobalShortcut> fromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers);
    // The shortcut as the user reads it; empty when its key has no name here.
    static QString displayText(const GlobalShortcut& shortcut);
};
