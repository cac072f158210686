#pragma once

#include "platform/KeystrokeSender.h"

// Key chords through the X server's XTest extension: the server treats them like typed keys and
// sends them to the window with the keyboard focus.
class XTestKeystrokeSender : public KeystrokeSender {
public:
    QString unavailableReason() const override;
    bool send(Chord chord) override;
};
