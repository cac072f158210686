#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AudioPlayer;
class AudioPlayerFactory;

// The small player of one history row: plays and pauses the entry's recording, starts again from
// the beginning after the end, and saves a copy of the recording. Failures land in audioError(),
// which the row shows in its "Audio recording" alert until the user clears it. The player is made
// on the first press of play and kept. Main thread only.
class SimpleAudioPlayerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)

public:
    SimpleAudioPlayerModel(QString audioPath, AudioPlayerFactory& players, QObject* parent = nullptr);
    ~SimpleAudioPlayerModel() override;

    const QString& audioPath() const { return m_audioPath; }
    bool isPlaying() const { return m_isPlaying; }
    bool hasPlayer() const { return m_player != nullptr; }
    const std::optional<QString>& audioError() const { return m_audioError; }
    void clearAudioError();

    void togglePlayback();
    // The row left the screen: pause, keeping the player and its position.
    void pauseForDisappearance();
    // Copies the recording to `destination`, replacing a file there.
    QCoro::Task<> saveAudioCopy(QString destination);

signals:
    void isPlayingChanged();
    void audioErrorChanged();

private:
    void setPlaying(bool playing);
    void setAudioError(const std::optional<QString>& error);

    QString m_audioPath;
    AudioPlayerFactory& m_players;
    std::unique_ptr<AudioPlayer> m_player;
    bool m_isPlaying = false;
    std::optional<QString> m_audioError;
};
