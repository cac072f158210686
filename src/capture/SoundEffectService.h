#pragma once

#include <QObject>
#include <QString>

#include <memory>

class SoundEffect;
class SoundEffectLibrary;
class UserDefaults;

// The short sounds at the start and the stop of a dictation recording. The sounds, their volume
// and whether they play are read from the user defaults once, at creation; a settings version
// resets those keys once when their defaults change.
//
// Sound names: the system sound names play the system's cue of that name; any other name is the
// base name of a WAV file in the application's "sounds" resources ("start" and "stop" by default).
// A start sound that cannot be found falls back to "Tink", a stop sound to "Pop". Main thread.
class SoundEffectService : public QObject {
    Q_OBJECT

public:
    // The application's instance (defined by the composition root).
    static SoundEffectService& shared();

    static constexpr int settingsVersion = 6;
    static constexpr float defaultVolume = 0.075F;
    static const QStringList systemSoundNames;

    SoundEffectService(UserDefaults& defaults, SoundEffectLibrary& library, QString resourcesFolder, QObject* parent = nullptr);
    ~SoundEffectService() override;

    void playStartSound();
    void playStopSound();

    bool soundEnabled() const { return m_soundEnabled; }
    QString startSoundName() const { return m_startSoundName; }
    QString stopSoundName() const { return m_stopSoundName; }
    float volume() const { return m_volume; }
    bool isPlayingStart() const { return m_isPlayingStart; }
    bool isPlayingStop() const { return m_isPlayingStop; }
    SoundEffect* startRecordingSound() const { return m_startRecordingSound.get(); }
    SoundEffect* stopRecordingSound() const { return m_stopRecordingSound.get(); }

private:
    void resetSettingsIfOutdated();
    void loadSettings();
    void loadSounds();
    std::unique_ptr<SoundEffect> soundNamed(const QString& name);
    void play(SoundEffect* sound, bool& playing, SoundEffect* other, bool& otherPlaying);
    void soundDidFinishPlaying(SoundEffect* sound);

    UserDefaults& m_defaults;
    SoundEffectLibrary& m_library;
    QString m_resourcesFolder;
    std::unique_ptr<SoundEffect> m_startRecordingSound;
    std::unique_ptr<SoundEffect> m_stopRecordingSound;
    bool m_isPlayingStart = false;
    bool m_isPlayingStop = false;
    bool m_soundEnabled = true;
    QString m_startSoundName = QStringLiteral("start");
    QString m_stopSoundName = QStringLiteral("stop");
    float m_volume = defaultVolume;
};
