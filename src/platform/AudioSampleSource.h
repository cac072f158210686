#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One capture stream from the default audio input: signed 16-bit little-endian samples at the
// rate and channel count it was created with. A source is used for one recording: prepare(),
// start(), then stop() or a failure; it is not started again.
class AudioSampleSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~AudioSampleSource() override = default;

    // Connects to the input without capturing yet; false when that is impossible.
    virtual bool prepare() = 0;
    // Starts capturing (preparing first when needed); false when the input refuses.
    virtual bool start() = 0;
    // Stops capturing; no samples and no failure are reported after it returns.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    // Captured audio, in order, a whole number of frames.
    void samplesCaptured(const QByteArray& pcm);
    // The stream ended by itself (device gone, server lost); no more samples follow.
    void failed(const QString& reason);
};

// Creates the capture streams. Null when no stream can be made (no input device).
class AudioSampleSourceFactory {
public:
    virtual ~AudioSampleSourceFactory() = default;
    virtual std::unique_ptr<AudioSampleSource> create(int sampleRate, int channelCount) = 0;
};
