#pragma once

#include "platform/SoundEffect.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct pa_operation;
struct pa_stream;

namespace pulsesound {
class Connection;
struct StreamCallbacks;
} // namespace pulsesound

// A short sound played through PulseAudio on the server's default output, which is looked up at
// every play: a stream without a device goes to whatever the default sink is at that moment, so
// the sound follows the user's choice of output (and never sticks to a device that was the default
// when the application started, as Qt Multimedia's devices do). The samples are read in full when
// the sound is made; the volume is applied to them as they are written.
class PulseSoundEffect final : public SoundEffect {
    Q_OBJECT

public:
    PulseSoundEffect(std::shared_ptr<pulsesound::Connection> connection, std::vector<std::int16_t> samples, int sampleRate,
                     int channels);
    ~PulseSoundEffect() override;

    bool play() override;
    void stop() override;
    void setVolume(float volume) override;

private:
    friend struct pulsesound::StreamCallbacks;

    // Ends the stream of the current play, if any. Under the connection's lock.
    void endStream();
    // On the sound server's thread, once the stream is ready: the samples at the volume, then
    // the wait for their end.
    void writeAll();
    // On the sound server's thread: the stream of `play` has played out or failed.
    void streamEnded(quint64 play);

    std::shared_ptr<pulsesound::Connection> m_connection;
    std::vector<std::int16_t> m_samples;
    int m_sampleRate;
    int m_channels;
    float m_volume = 1.0f;
    pa_stream* m_stream = nullptr;
    pa_operation* m_drain = nullptr;
    // The play the stream belongs to; read on the sound server's thread under the lock.
    quint64 m_streamPlay = 0;
    // Counts the plays, so that the end of an earlier one is told apart.
    quint64 m_play = 0;
    bool m_playing = false;
};

// System sounds are the WAV cues of that name shipped in `systemSoundsFolder` (the desktop has no
// named sounds of its own to play); files are checked and read with libsndfile; the beep is the X
// server's bell.
class PulseSoundEffectLibrary final : public SoundEffectLibrary {
public:
    explicit PulseSoundEffectLibrary(QString systemSoundsFolder);
    ~PulseSoundEffectLibrary() override;

    std::unique_ptr<SoundEffect> systemSound(const QString& name) override;
    std::unique_ptr<SoundEffect> soundFromFile(const QString& path) override;
    void beep() override;

    // Whether libsndfile reads `path` as a WAV file with at least one frame.
    static bool isReadableWav(const QString& path);

private:
    QString m_systemSoundsFolder;
    std::shared_ptr<pulsesound::Connection> m_connection;
};
