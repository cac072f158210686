#pragma once

#include "platform/AudioPlayer.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// Players for tests: they play nothing, record what they were asked, and end or fail when the
// test says so.
class InMemoryAudioPlayer final : public AudioPlayer {
    Q_OBJECT

public:
    explicit InMemoryAudioPlayer(QString filePath)
        : m_filePath(std::move(filePath))
    {
    }

    void play() override
    {
        m_calls.append(QStringLiteral("play"));
        m_playing = true;
    }
    void pause() override
    {
        m_calls.append(QStringLiteral("pause"));
        m_playing = false;
    }
    void seekToStart() override
    {
        m_calls.append(QStringLiteral("seekToStart"));
        m_atEnd = false;
    }
    bool isAtEnd() const override { return m_atEnd; }
    double position() const override { return m_position; }
    void seek(double seconds) override
    {
        m_calls.append(QStringLiteral("seek"));
        m_position = seconds;
    }
    // The playhead moved on while playing.
    void advanceTo(double seconds) { m_position = seconds; }

    // The file reached its end.
    void finish()
    {
        m_playing = false;
        m_atEnd = true;
        emit playedToEnd();
    }
    void fail(const QString& error) { emit failedToPlay(error); }

    const QString& filePath() const { return m_filePath; }
    bool isPlaying() const { return m_playing; }
    const QStringList& calls() const { return m_calls; }

private:
    QString m_filePath;
    bool m_playing = false;
    bool m_atEnd = false;
    double m_position = 0;
    QStringList m_calls;
};

class InMemoryAudioPlayerFactory final : public AudioPlayerFactory {
public:
    std::unique_ptr<AudioPlayer> makePlayer(const QString& filePath) override
    {
        auto player = std::make_unique<InMemoryAudioPlayer>(filePath);
        m_made.append(player.get());
        return player;
    }
    // Every player made so far that still exists, in order.
    QList<InMemoryAudioPlayer*> players() const
    {
        QList<InMemoryAudioPlayer*> alive;
        for (const QPointer<InMemoryAudioPlayer>& player : m_made) {
            if (player)
                alive.append(player.data());
        }
        return alive;
    }

private:
    QList<QPointer<InMemoryAudioPlayer>> m_made;
};
