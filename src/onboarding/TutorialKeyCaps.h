#pragma once

#include "platform/GlobalShortcut.h"

#include <QString>
#include <QStringList>

#include <optional>

// The key caps the start tutorial draws for the recording shortcut: the modifiers in a fixed order
// (Command, which is Ctrl on this desktop as it is for the shortcut itself, then Alt, then Shift),
// then the key. Without a stored shortcut the first-launch one is shown: Ctrl and ".".
class TutorialKeyCaps {
public:
    static QStringList caps(const std::optional<GlobalShortcut>& shortcut);
    // The text of a key of the stored form ("K", ".", "F5", "Space"); "Key <code>" when unknown.
    static QString keyText(int carbonKeyCode);
};
