/*
 * Loads the start and stop cues from the user defaults and plays them so the two never sound
 * together. The constructor clears outdated keys, then reads the settings, then builds the sounds,
 * and each step needs the one before it. Each play marks its sound as playing and stops the other
 * sound; the finishedPlaying signal of a sound clears its mark.
 */
#include "capture/SoundEffectService.h"

#include "platform/UserDefaults.h"
#include "platform/SoundEffect.h"

#include <QDir>

namespace {

const QString enabledKey = QStringLiteral("recording.soundEnabled");
const QString startSoundKey = QStringLiteral("recording.startSound");
const QString stopSoundKey = QStringLiteral("recording.stopSound");
const QString volumeKey = QStringLiteral("recording.soundVolume");
const QString versionKey = QStringLiteral("recording.settingsVersion");

} // namespace

const QStringList SoundEffectService::systemSoundNames = {
    QStringLiteral("Tink"), QStringLiteral("Pop"),   QStringLiteral("Glass"), QStringLiteral("Morse"),
    QStringLiteral("Blow"), QStringLiteral("Bottle"), QStringLiteral("Funk"),
};

SoundEffectService::SoundEffectService(UserDefaults& defaults, SoundEffectLibrary& library, QString resourcesFolder, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_library(library)
    , m_resourcesFolder(std::move(resourcesFolder))
{
    resetSettingsIfOutdated();
    loadSettings();
    loadSounds();
}

SoundEffectService::~SoundEffectService() = default;

void SoundEffectService::resetSettingsIfOutdated()
{
    // When the stored version is below settingsVersion, the four recording keys are removed and
    // the version is stored, so this runs once for each version increase.
    if (m_defaults.integerValue(versionKey) >= settingsVersion)
        return;
    for (const QString& key : {enabledKey, startSoundKey, stopSoundKey, volumeKey})
        m_defaults.remove(key);
    m_defaults.setInteger(versionKey, settingsVersion);
}

void SoundEffectService::loadSettings()
{
    // Only keys that are present replace the member defaults.
    if (const std::optional<bool> enabled = m_defaults.optionalBool(enabledKey))
        m_soundEnabled = *enabled;
    if (const std::optional<QString> name = m_defaults.stringValue(startSoundKey))
        m_startSoundName = *name;
    if (const std::optional<QString> name = m_defaults.stringValue(stopSoundKey))
        m_stopSoundName = *name;
    if (const std::optional<double> volume = m_defaults.optionalDouble(volumeKey))
        m_volume = static_cast<float>(*volume);
}

void SoundEffectService::loadSounds()
{
    m_startRecordingSound = soundNamed(m_startSoundName);
    // A start name that yields no sound falls back to Tink; if Tink also yields none, the loop
    // below and play() skip the null sound.
    if (!m_startRecordingSound)
        m_startRecordingSound = soundNamed(QStringLiteral("Tink"));
    m_stopRecordingSound = soundNamed(m_stopSoundName);
    if (!m_stopRecordingSound)
        m_stopRecordingSound = soundNamed(QStringLiteral("Pop"));
    for (SoundEffect* sound : {m_startRecordingSound.get(), m_stopRecordingSound.get()}) {
        if (!sound)
            continue;
        sound->setVolume(m_volume);
        // The lambda keeps the raw pointer only so that soundDidFinishPlaying() can compare it
        // with the two members.
        connect(sound, &SoundEffect::finishedPlaying, this, [this, sound] { soundDidFinishPlaying(sound); });
    }
}

std::unique_ptr<SoundEffect> SoundEffectService::soundNamed(const QString& name)
{
    if (systemSoundNames.contains(name))
        return m_library.systemSound(name);
    // A stored name is a base name, never a path that could lead out of the resources.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral("..") || m_resourcesFolder.isEmpty())
        return nullptr;
    // For example, "chime" loads <resources>/sounds/chime.wav.
    return m_library.soundFromFile(QDir(m_resourcesFolder).filePath(QStringLiteral("sounds/") + name + QStringLiteral(".wav")));
}

void SoundEffectService::playStartSound()
{
    play(m_startRecordingSound.get(), m_isPlayingStart, m_stopRecordingSound.get(), m_isPlayingStop);
}

void SoundEffectService::playStopSound()
{
    play(m_stopRecordingSound.get(), m_isPlayingStop, m_startRecordingSound.get(), m_isPlayingStart);
}

void SoundEffectService::play(SoundEffect* sound, bool& playing, SoundEffect* other, bool& otherPlaying)
{
    // A sound that is already playing is not restarted, and disabled or missing sounds play
    // nothing.
    if (!m_soundEnabled || !sound || playing)
        return;
    // Stopping the other sound and clearing its flag keeps the start and stop cues from
    // overlapping.
    if (other)
        other->stop();
    otherPlaying = false;
    playing = true;
    // When play() reports a failure, the flag is cleared again and the library's beep plays in
    // place of the sound.
    if (!sound->play()) {
        playing = false;
        if (m_soundEnabled)
            m_library.beep();
    }
}

void SoundEffectService::soundDidFinishPlaying(SoundEffect* sound)
{
    // The pointer is compared with the current members, so a signal from any other sound changes
    // nothing.
    if (sound == m_startRecordingSound.get())
        m_isPlayingStart = false;
    else if (sound == m_stopRecordingSound.get())
        m_isPlayingStop = false;
}

#include "moc_SoundEffectService.cpp"
