#include "platform/linux/QtAudioPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

QtAudioPlayer::QtAudioPlayer(const QString& filePath, QObject* parent)
    : AudioPlayer(parent)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    m_player->setSource(QUrl::fromLocalFile(filePath));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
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
    return m_player->duration() > 0 && m_player->position() >= m_player->duration();
}

std::unique_ptr<AudioPlayer> QtAudioPlayerFactory::makePlayer(const QString& filePath)
{
    return std::make_unique<QtAudioPlayer>(filePath);
}
