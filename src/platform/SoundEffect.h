#pragma once

#include <QObject>
#include <QString>

#include <memory>

// One short sound loaded for playing again and again.
class SoundEffect : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SoundEffect() override = default;

    // Starts the sound from its beginning; false when it cannot play.
    virtual bool play() = 0;
    virtual void stop() = 0;
    // Linear volume from 0 to 1.
    virtual void setVolume(float volume) = 0;

signals:
    // The sound ended, played to its end or stopped.
    void finishedPlaying();
};

// Where sounds come from.
class SoundEffectLibrary {
public:
    virtual ~SoundEffectLibrary() = default;
    // One of the named system sounds; null when the system has no sound of that name.
    virtual std::unique_ptr<SoundEffect> systemSound(const QString& name) = 0;
    // A WAV file read in full now; null when it is missing or cannot be read.
    virtual std::unique_ptr<SoundEffect> soundFromFile(const QString& path) = 0;
    // The desktop's alert beep.
    virtual void beep() = 0;
};
