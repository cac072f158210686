#pragma once

#include "platform/KeystrokeSender.h"

#include <QList>

#include <functional>

// Records the chords sent, for tests; onSend plays the application that receives them.
class RecordingKeystrokeSender : public KeystrokeSender {
public:
    QString unavailableReason() const override { return reason; }
    bool send(Chord chord) override
    {
        if (!reason.isEmpty() || failSend)
            return false;
        sent.append(chord);
        if (onSend)
            onSend(chord);
        return true;
    }

    QString reason;
    bool failSend = false;
    QList<Chord> sent;
    std::function<void(Chord)> onSend;
};
