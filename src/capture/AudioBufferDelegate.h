#pragma once

#include <QByteArray>

// Receives captured audio buffers. The dictation adopts it; the recorder keeps a reference and
// hands it nothing yet.
class AudioBufferDelegate {
public:
    virtual ~AudioBufferDelegate() = default;
    virtual void audioBufferCaptured(const QByteArray& pcm) = 0;
};
