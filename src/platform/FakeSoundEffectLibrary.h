/*
 * Stands in for the sound library in tests. The library hands out a FakeSoundEffect only for a
 * system name or file path listed in systemNames or readableFiles, and returns null otherwise.
 * Each sound it makes is recorded in made, and sounds whose origin is in refusing fail to start.
 * The test then ends sounds with finish() and checks playCount, isPlaying and volume.
 */
#pragma once

#include "platform/SoundEffect.h"

#include <QSet>
#include <QStringList>

// Test double of the sounds: knows the system sound names and files a test gives it and records
// what plays.
class FakeSoundEffect final : public SoundEffect {
    Q_OBJECT

public:
    explicit FakeSoundEffect(QString origin, bool starts = true)
        : m_origin(std::move(origin))
        , m_starts(starts)
    {
    }

    bool play() override
    {
        // Counted before the refusal check, so a refused start still counts as one play.
        ++m_playCount;
        if (!m_starts)
            return false;
        m_playing = true;
        return true;
    }
    void stop() override
    {
        // Stopping a sound that is not playing emits nothing, so a stop after finish() reports no
        // second end.
        if (!m_playing)
            return;
        m_playing = false;
        emit finishedPlaying();
    }
    void setVolume(float volume) override { m_volume = volume; }

    // The sound plays to its end.
    void finish()
    {
        m_playing = false;
        emit finishedPlaying();
    }

    // "system:<name>" or "file:<path>".
    QString origin() const { return m_origin; }
    bool isPlaying() const { return m_playing; }
    int playCount() const { return m_playCount; }
    float volume() const { return m_volume; }

private:
    QString m_origin;
    bool m_starts;
    bool m_playing = false;
    int m_playCount = 0;
    float m_volume = 1.0F;
};

class FakeSoundEffectLibrary final : public SoundEffectLibrary {
public:
    QSet<QString> systemNames;
    QSet<QString> readableFiles;
    // Sounds of these origins refuse to play.
    QSet<QString> refusing;
    int beeps = 0;
    QList<FakeSoundEffect*> made;

    std::unique_ptr<SoundEffect> systemSound(const QString& name) override
    {
        return systemNames.contains(name) ? make(QStringLiteral("system:") + name) : nullptr;
    }
    std::unique_ptr<SoundEffect> soundFromFile(const QString& path) override
    {
        return readableFiles.contains(path) ? make(QStringLiteral("file:") + path) : nullptr;
    }
    void beep() override { ++beeps; }

private:
    std::unique_ptr<SoundEffect> make(const QString& origin)
    {
        // The prefixed origin, such as "system:" followed by the name, is what refusing is matched
        // against, so a test lists prefixed origins there, not bare names.
        auto sound = std::make_unique<FakeSoundEffect>(origin, !refusing.contains(origin));
        made.append(sound.get());
        return sound;
    }
};
