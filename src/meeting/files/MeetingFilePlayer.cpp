/*
 * Plays one recording, or one passage of it, through an AudioPlayer made by the factory for each
 * newly loaded item, which is identified by the caller's id. play either toggles the loaded item
 * or replaces it. A 150 ms timer copies the player's position into m_position and pauses a passage
 * at its end time. seek keeps the playhead between the start and the end. Every state change emits
 * changed().
 */
#include "meeting/files/MeetingFilePlayer.h"

#include "meeting/files/MeetingFileOperations.h"
#include "meeting/model/MeetingAudioError.h"
#include "platform/AudioPlayer.h"

#include <QTimer>

#include <cmath>

// The timer is a child of this object. It runs while an item is loaded and is stopped only by
// stop().
MeetingFilePlayer::MeetingFilePlayer(AudioPlayerFactory& players, QObject* parent)
    : QObject(parent)
    , m_players(players)
    , m_ticker(new QTimer(this))
{
    m_ticker->setInterval(tickIntervalMs);
    connect(m_ticker, &QTimer::timeout, this, &MeetingFilePlayer::tick);
}

MeetingFilePlayer::~MeetingFilePlayer() = default;

void MeetingFilePlayer::play(const QString& filePath, const QString& id, double start, std::optional<double> end)
{
    // The same id with a player loaded only pauses or resumes it. A resume restarts from `start`
    // when playback has reached the passage's end, or, without an end, when the player reports the
    // end or the position has reached the file's length.
    if (m_activeID == id && m_audio) {
        if (m_isPlaying) {
            m_audio->pause();
            m_isPlaying = false;
        } else {
            const double now = m_audio->position();
            const bool atEnd = m_endTime ? now >= *m_endTime : (m_audio->isAtEnd() || now >= m_fileDuration);
            if (atEnd) {
                m_audio->seek(start);
                m_position = start;
            }
            m_audio->play();
            m_isPlaying = true;
            m_ticker->start();
        }
        emit changed();
        return;
    }

    // Any previous player and error are cleared before the new file is checked.
    stop();
    double fileDuration = 0;
    try {
        fileDuration = meetingdownloads::recordingDuration(filePath);
    } catch (const MeetingAudioError& error) {
        return fail(error.message());
    }
    // Example: on a 60 s file, a start of 60 is rejected, as is a NaN start.
    if (!std::isfinite(start) || start < 0 || start >= fileDuration)
        return fail(QStringLiteral("This passage is outside the saved recording."));

    m_audio = m_players.makePlayer(filePath);
    // The player stays loaded after the file ends, so the next play of the same id restarts it.
    connect(m_audio.get(), &AudioPlayer::playedToEnd, this, [this] {
        // The file ended: the item stays loaded; play starts it over.
        m_isPlaying = false;
        emit changed();
    });
    // A playback failure keeps the player and the active id. Only stop() clears the error.
    connect(m_audio.get(), &AudioPlayer::failedToPlay, this, [this](const QString&) {
        if (m_audio)
            m_audio->pause();
        fail(QStringLiteral("The saved recording could not be played."));
    });
    m_fileDuration = fileDuration;
    m_audio->seek(start);
    // An end past the file is cut to it, e.g. end 90 on a 60 s file gives 60. m_duration is that
    // end, or the file's length, and it is the upper bound for seek.
    m_endTime = end ? std::optional<double>(std::min(fileDuration, *end)) : std::nullopt;
    m_activeID = id;
    m_startTime = start;
    m_duration = m_endTime.value_or(fileDuration);
    m_position = start;
    m_audio->play();
    m_isPlaying = true;
    m_ticker->start();
    emit changed();
}

void MeetingFilePlayer::stop()
{
    if (m_audio)
        m_audio->pause();
    m_audio.reset();
    m_ticker->stop();
    m_activeID.reset();
    m_error.reset();
    m_isPlaying = false;
    emit changed();
}

void MeetingFilePlayer::seek(double seconds)
{
    if (!m_audio) {
        m_position = 0;
        emit changed();
        return;
    }
    // Example: a passage from 10 to 20 seeked to 25 lands on 20, and seeked to 5 lands on 10.
    const double target = std::min(std::max(seconds, m_startTime), m_duration);
    m_audio->seek(target);
    m_position = target;
    emit changed();
}

void MeetingFilePlayer::tick()
{
    if (!m_audio)
        return;
    const double now = m_audio->position();
    m_position = now;
    // The position can overshoot between ticks, so it is snapped back to the end time. The
    // m_isPlaying check keeps this pause from repeating on later ticks.
    if (m_endTime && now >= *m_endTime && m_isPlaying) {
        m_audio->pause();
        m_isPlaying = false;
        m_position = *m_endTime;
    }
    emit changed();
}

void MeetingFilePlayer::fail(const QString& message)
{
    // The player and active id are left as they are; the error is reported through changed().
    m_error = message;
    m_isPlaying = false;
    emit changed();
}

#include "moc_MeetingFilePlayer.cpp"
