#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Plays one audio file. Main thread only.
class AudioPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seekToStart() = 0;
    // Whether the position is at or past the end of a loaded file.
    virtual bool isAtEnd() const = 0;
    // The playhead in seconds from the start of the file, and a move of it; a move asked before
    // the file is loaded takes effect once it is. Players that only play from the start keep 0.
    virtual double position() const { return 0; }
    virtual void seek(double seconds) { Q_UNUSED(seconds); }

signals:
    // The file played to its end.
    void playedToEnd();
    // The file could not be played on; `error` says why (empty when the player gave no reason).
    void failedToPlay(const QString& error);
};

// Where players come from.
class AudioPlayerFactory {
public:
    virtual ~AudioPlayerFactory() = default;
    virtual std::unique_ptr<AudioPlayer> makePlayer(const QString& filePath) = 0;
};
