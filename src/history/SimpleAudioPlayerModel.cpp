/*
 * Drives the playback of one history row. togglePlayback checks that the file still exists, makes
 * the player on first use and connects its end and failure signals, then switches between play and
 * pause. saveAudioCopy hands the copy to the exporter, which works off the main thread. State
 * changes go through setPlaying and setAudioError, which emit only when the value actually
 * changes.
 */
#include "history/SimpleAudioPlayerModel.h"

#include "history/AudioRecordingExporter.h"
#include "platform/AudioPlayer.h"

#include <QFileInfo>
#include <QPointer>

SimpleAudioPlayerModel::SimpleAudioPlayerModel(QString audioPath, AudioPlayerFactory& players, QObject* parent)
    : QObject(parent)
    , m_audioPath(std::move(audioPath))
    , m_players(players)
{
}

SimpleAudioPlayerModel::~SimpleAudioPlayerModel() = default;

void SimpleAudioPlayerModel::clearAudioError()
{
    setAudioError(std::nullopt);
}

void SimpleAudioPlayerModel::togglePlayback()
{
    // Checked on every press, so a file removed after the row appeared is reported instead of
    // being handed to the player.
    if (!QFileInfo::exists(m_audioPath)) {
        setAudioError(QStringLiteral("The saved audio file is no longer available."));
        return;
    }
    if (!m_player) {
        m_player = m_players.makePlayer(m_audioPath);
        // Only this row's player reaches these handlers, so rows playing at once stay apart.
        connect(m_player.get(), &AudioPlayer::playedToEnd, this, [this] {
            setPlaying(false);
            m_player->seekToStart();
        });
        connect(m_player.get(), &AudioPlayer::failedToPlay, this, [this](const QString& error) {
            m_player->pause();
            setPlaying(false);
            setAudioError(error.isEmpty() ? QStringLiteral("The audio recording could not be played.") : error);
        });
    }
    if (m_isPlaying) {
        m_player->pause();
        setPlaying(false);
        return;
    }
    // If the player was left at its end, it is rewound so that play starts from the beginning.
    if (m_player->isAtEnd())
        m_player->seekToStart();
    m_player->play();
    setPlaying(true);
}

void SimpleAudioPlayerModel::pauseForDisappearance()
{
    if (m_player)
        m_player->pause();
    setPlaying(false);
}

QCoro::Task<> SimpleAudioPlayerModel::saveAudioCopy(QString destination)
{
    // The copy is awaited on the thread pool. The guard lets the coroutine end quietly if the
    // model was destroyed in the meantime, and a success sets nothing.
    const QPointer<SimpleAudioPlayerModel> self(this);
    const std::optional<QString> failure = co_await AudioRecordingExporter::saveCopy(m_audioPath, destination);
    if (self && failure)
        setAudioError(failure);
}

void SimpleAudioPlayerModel::setPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit isPlayingChanged();
}

void SimpleAudioPlayerModel::setAudioError(const std::optional<QString>& error)
{
    if (m_audioError == error)
        return;
    m_audioError = error;
    emit audioErrorChanged();
}

#include "moc_SimpleAudioPlayerModel.cpp"
