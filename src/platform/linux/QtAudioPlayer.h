/*
 * Declares the Qt Multimedia player and a factory that makes one per file; a factory-made player
 * has no Qt parent, so the returned unique_ptr alone owns it.
 */
#pragma once

#include "platform/AudioPlayer.h"

class QAudioOutput;
class QMediaPlayer;

// A player over Qt Multimedia (QMediaPlayer with a QAudioOutput on the default device).
class QtAudioPlayer final : public AudioPlayer {
    Q_OBJECT

public:
    explicit QtAudioPlayer(const QString& filePath, QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    void play() override;
    void pause() override;
    void seekToStart() override;
    bool isAtEnd() const override;
    double position() const override;
    void seek(double seconds) override;

private:
    // A seek in milliseconds waiting for the media to load; -1 when none waits.
    qint64 m_pendingPositionMs = -1;
    // Both are children of this object and go with it.
    QMediaPlayer* m_player;
    QAudioOutput* m_output;
};

class QtAudioPlayerFactory final : public AudioPlayerFactory {
public:
    std::unique_ptr<AudioPlayer> makePlayer(const QString& filePath) override;
};
