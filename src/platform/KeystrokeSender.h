#pragma once

#include <QString>

// Synthetic key chords sent to the window that has the keyboard focus, as if typed.
class KeystrokeSender {
public:
    enum class Chord {
        paste,         // Control+V
        terminalPaste, // Control+Shift+V, the paste of terminal emulators
        copy,          // Control+C
        terminalCopy,  // Control+Shift+C, the copy of terminal emulators
        primaryPaste,  // Shift+Insert, the paste of the primary selection in xterm and its kin
    };

    virtual ~KeystrokeSender() = default;

    // Empty when chords can be sent in this session; otherwise a sentence for the user saying why
    // not (a Wayland session without X, an X server without the XTest extension).
    virtual QString unavailableReason() const = 0;
    // Presses and releases the chord; false when the key events could not be made.
    virtual bool send(Chord chord) = 0;
};
