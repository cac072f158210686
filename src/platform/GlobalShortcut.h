#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// One global shortcut in its stored form: the key as a virtual key code of the original desktop
// platform's keyboard layout (US ANSI positions) and the modifier keys as that platform's modifier
// mask. The stored form is kept as it is because the settings, the help page and earlier files
// rely on it; the X11 layer maps it to key symbols and X modifier masks.
struct GlobalShortcut {
    // Modifier bits of the stored form.
    static constexpr int commandModifier = 256;
    static constexpr int shiftModifier = 512;
    static constexpr int optionModifier = 2048;
    static constexpr int controlModifier = 4096;

    // Key codes used by the application itself.
    static constexpr int periodKeyCode = 47;
    static constexpr int escapeKeyCode = 53;

    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    // The compact JSON text {"carbonKeyCode":N,"carbonModifiers":M}.
    QString toJson() const;
    // Nothing unless the text is a JSON object with both integer fields.
    static std::optional<GlobalShortcut> fromJson(const QString& text);

    friend bool operator==(const GlobalShortcut&, const GlobalShortcut&) = default;
};

Q_DECLARE_METATYPE(GlobalShortcut)
