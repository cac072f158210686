#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AudioPlayer;
class AudioPlayerFactory;
class QTimer;

// The Transcripts tab's player: one recording or one passage of it loaded at a time, played,
// paused and sought within its range. All times are positions in the recording file. A passage
// pauses at its end (checked every 0.15 s); pressing play again then starts it over. Main thread.
class MeetingFilePlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int tickIntervalMs = 150;

    explicit MeetingFilePlayer(AudioPlayerFactory& players, QObject* parent = nullptr);
    ~MeetingFilePlayer() override;

    const std::optional<QString>& activeID() const { return m_activeID; }
    bool isPlaying() const { return m_isPlaying; }
    double position() const { return m_position; }
    double duration() const { return m_duration; }
    double startTime() const { return m_startTime; }
    const std::optional<QString>& error() const { return m_error; }

    // Loads and plays the file from `start` (to `end`, cut to the file); the item already loaded
    // is paused or resumed instead.
    void play(const QString& filePath, const QString& id, double start, std::optional<double> end);
    void stop();
    // Moves the playhead within the playable range.
    void seek(double seconds);
    void tick();

signals:
    void changed();

private:
    void fail(const QString& message);

    AudioPlayerFactory& m_players;
    std::unique_ptr<AudioPlayer> m_audio;
    QTimer* m_ticker;
    std::optional<QString> m_activeID;
    bool m_isPlaying = false;
    double m_position = 0;
    double m_duration = 0;
    double m_startTime = 0;
    double m_fileDuration = 0;
    std::optional<double> m_endTime;
    std::optional<QString> m_error;
};
