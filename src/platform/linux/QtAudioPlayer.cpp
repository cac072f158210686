/*
 * Plays one local file through a QMediaPlayer wired to a QAudioOutput, both children of this
 * object. Media status changes drive the rest: they apply a seek that was held back while the file
 * loaded, and turn end of media and invalid media into playedToEnd and failedToPlay. A seek made
 * while there is no media or it is still loading is kept in m_pendingPositionMs, and position()
 * reports it until it is applied.
 */
#include "platform/linux/QtAudioPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>

QtAudioPlayer::QtAudioPlayer(const QString& filePath, QObject* parent)
    : AudioPlayer(parent)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    m_player->setSource(QUrl::fromLocalFile(filePath));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // A seek asked before the file was loaded.
        if ((status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) && m_pendingPositionMs >= 0) {
            m_player->setPosition(m_pendingPositionMs);
            m_pendingPositionMs = -1;
        }
        if (status == QMediaPlayer::EndOfMedia)
            emit playedToEnd();
        else if (status == QMediaPlayer::InvalidMedia)
            emit failedToPlay(m_player->errorString());
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        // An unplayable file is reported once, through its media status.
        if (error != QMediaPlayer::NoError && m_player->mediaStatus() != QMediaPlayer::InvalidMedia)
            emit failedToPlay(text);
    });
}

QtAudioPlayer::~QtAudioPlayer()
{
    m_player->stop();
}

void QtAudioPlayer::play()
{
    m_player->play();
}

void QtAudioPlayer::pause()
{
    m_player->pause();
}

void QtAudioPlayer::seekToStart()
{
    m_player->setPosition(0);
}

bool QtAudioPlayer::isAtEnd() const
{
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        return true;
    // Covers a position that has reached a known duration before the status says EndOfMedia; a
    // duration of 0 (unknown) never counts as the end.
    return m_player->duration() > 0 && m_player->position() >= m_player->duration();
}

double QtAudioPlayer::position() const
{
    if (m_pendingPositionMs >= 0)
        return double(m_pendingPositionMs) / 1000.0;
    return double(m_player->position()) / 1000.0;
}

void QtAudioPlayer::seek(double seconds)
{
    // Negative seconds clamp to 0, and the fraction is cut, not rounded: 1.2345 s becomes 1234 ms.
    const qint64 ms = qint64(std::max(0.0, seconds) * 1000.0);
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia)
        m_pendingPositionMs = ms;
    else
        m_player->setPosition(ms);
}

std::unique_ptr<AudioPlayer> QtAudioPlayerFactory::makePlayer(const QString& filePath)
{
    return std::make_unique<QtAudioPlayer>(filePath);
}

#include "moc_QtAudioPlayer.cpp"
