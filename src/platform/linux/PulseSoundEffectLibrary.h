#pragma once

#include "platform/SoundEffect.h"

class QSoundEffect;

// A sound played by Qt Multimedia's QSoundEffect on the default output.
class QtSoundEffect final : public SoundEffect {
    Q_OBJECT

public:
    explicit QtSoundEffect(const QString& path);
    ~QtSoundEffect() override;

    bool play() override;
    void stop() override;
    void setVolume(float volume) override;

private:
    QSoundEffect* m_effect;
};

// System sounds are the WAV cues of that name shipped in `systemSoundsFolder` (the desktop has no
// named sounds of its own that QSoundEffect could play); files are checked with libsndfile before
// they are handed to Qt; the beep is the X server's bell.
class QtSoundEffectLibrary final : public SoundEffectLibrary {
public:
    explicit QtSoundEffectLibrary(QString systemSoundsFolder);

    std::unique_ptr<SoundEffect> systemSound(const QString& name) override;
    std::unique_ptr<SoundEffect> soundFromFile(const QString& path) override;
    void beep() override;

    // Whether libsndfile reads `path` as a WAV file with at least one frame.
    static bool isReadableWav(const QString& path);

private:
    QString m_systemSoundsFolder;
};
