/*
 * Runs one microphone recording at a time into a WAV file in a given folder through
 * AudioRecorderService, and reports its state through changed(). start and stop are coroutines
 * guarded by the m_starting and m_isStopping flags. While recording, a heartbeat driven by the
 * scheduler polls the file recorder for level and time, and ends the run by itself if the recorder
 * stops or its time stalls. Each heartbeat callback carries the m_timerRun it was scheduled with
 * and does nothing once that value or m_timerActive no longer matches.
 */
#include "meeting/audio/MeetingAudioService.h"

#include "capture/AudioFileRecorder.h"
#include "meeting/audio/MeetingTrackFile.h"
#include "meeting/model/MeetingAudioError.h"
#include "meeting/model/MeetingFiles.h"
#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingLog.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// These permissions make the file readable and writable by its owner only.
constexpr QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

MeetingAudioService::MeetingAudioService(SettingsManager& settings, AudioRecorderService::Environment environment, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_environment(std::move(environment))
{
    m_heartbeat = Heartbeat{0, uptimeSeconds()};
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &MeetingAudioService::handleApplicationWillTerminate);
}

MeetingAudioService::~MeetingAudioService()
{
    invalidateTimer();
}

double MeetingAudioService::uptimeSeconds() const
{
    return static_cast<double>(m_environment.scheduler.nowMs()) / 1000.0;
}

double MeetingAudioService::levelForPower(double decibels)
{
    // Non-finite power, such as negative infinity, reads as silence.
    if (!std::isfinite(decibels))
        return 0;
    // -60 dB maps to 0, -30 dB to 0.5 and 0 dB to 1; anything outside that range is clamped.
    return std::clamp((decibels + 60.0) / 60.0, 0.0, 1.0);
}

QCoro::Task<> MeetingAudioService::start(QString folder)
{
    if (m_isRecording || m_starting || m_isStopping)
        throw MeetingAudioError(QStringLiteral("A recording is already starting or running."));
    m_starting = true;
    m_recordingFiles.clear();
    m_elapsedSeconds = 0;
    m_capturedAudioSeconds = 0;
    m_microphoneLevel = 0;
    m_statusMessage = QStringLiteral("Opening the microphone…");
    emit changed();

    // A failure to create the folder resets m_starting before rethrowing, so a later start is
    // still allowed.
    try {
        meetingfiles::makePrivateFolder(folder);
    } catch (...) {
        m_starting = false;
        emit changed();
        throw;
    }
    const QString fileName = QStringLiteral("microphone-") + meetingjson::uuidText(QUuid::createUuid()) + QStringLiteral(".wav");
    const QString outputPath = folder + QLatin1Char('/') + fileName;
    m_outputPath = outputPath;
    m_recorder = std::make_unique<AudioRecorderService>(m_settings, outputPath, false, m_environment);

    // The service may be destroyed while the start is awaited, so no member is touched unless self
    // is still alive.
    QPointer<MeetingAudioService> self(this);
    QCoro::Task<bool> starting = m_recorder->startRecording();
    const bool started = co_await starting;
    if (!self)
        co_return;
    // Permissions are tightened on whatever file the recorder created, whether or not it started.
    if (QFileInfo::exists(outputPath))
        QFile::setPermissions(outputPath, ownerFile);

    if (started) {
        m_recordingFiles = {fileName};
        m_isRecording = true;
        m_heartbeat = Heartbeat{0, uptimeSeconds()};
        m_statusMessage = QStringLiteral("Recording");
        // The previous run's callbacks are cancelled before the timer is armed again with the
        // current run number.
        invalidateTimer();
        m_timerActive = true;
        scheduleHeartbeat(m_timerRun);
        m_starting = false;
        qCInfo(lcMeeting) << "Meeting recording started:" << fileName;
        emit changed();
        co_return;
    }
    // A failed start still reports the file if one was left on disk.
    if (QFileInfo::exists(outputPath))
        m_recordingFiles = {fileName};
    m_statusMessage = QStringLiteral("Recording did not start");
    m_starting = false;
    qCWarning(lcMeeting) << "Meeting recording did not start";
    emit changed();
    throw MeetingAudioError(
        QStringLiteral("Microphone recording could not start. Check Quillvoice's microphone permission and input device."));
}

void MeetingAudioService::scheduleHeartbeat(quint64 run)
{
    m_environment.scheduler.callAfter(heartbeatIntervalMs, this, [this, run] {
        // A callback from an older run, or one arriving after the timer stopped, does nothing.
        if (!m_timerActive || run != m_timerRun)
            return;
        heartbeatTick();
        // The check runs again because heartbeatTick may have ended the run.
        if (m_timerActive && run == m_timerRun)
            scheduleHeartbeat(run);
    });
}

void MeetingAudioService::heartbeatTick()
{
    if (!m_isRecording || m_isStopping || !m_recorder)
        return;
    double level = 0;
    bool running = false;
    double time = 0;
    if (AudioFileRecorder* fileRecorder = m_recorder->audioRecorder()) {
        fileRecorder->updateMeters();
        level = levelForPower(fileRecorder->averagePower(0));
        running = fileRecorder->isRecording();
        time = fileRecorder->currentTime();
    }
    // The elapsed time never moves backwards, even if the recorder reports a smaller time.
    m_elapsedSeconds = std::max(m_elapsedSeconds, time);
    m_capturedAudioSeconds = m_elapsedSeconds;
    m_microphoneLevel = level;
    emit changed();

    const double now = uptimeSeconds();
    // The progress stamp is refreshed only while the time grows. Once it has stood still for
    // longer than stallSeconds, the run falls through to the ending below.
    if (running && std::isfinite(time) && time >= 0) {
        if (time > m_heartbeat.lastDuration)
            m_heartbeat = Heartbeat{time, now};
        if (now - m_heartbeat.lastProgressAt <= stallSeconds)
            return;
    }

    // The run ended without a stop: the recorder is gone, stopped, or its time stands still.
    invalidateTimer();
    stopFileRecorderNow();
    m_isRecording = false;
    m_microphoneLevel = 0;
    m_statusMessage = QStringLiteral("Recording stopped unexpectedly; captured audio is saved");
    qCWarning(lcMeeting) << "Meeting recording stopped unexpectedly after" << m_elapsedSeconds << "s";
    emit changed();
    // The callbacks may destroy the service, so self is checked before the second one.
    QPointer<MeetingAudioService> self(this);
    if (m_onError)
        m_onError(m_statusMessage);
    if (self && m_onRecordingFinished)
        m_onRecordingFinished(m_recordingFiles);
}

void MeetingAudioService::stopFileRecorderNow()
{
    if (!m_recorder)
        return;
    m_recorder->setUserInitiatedStop(true);
    AudioFileRecorder* fileRecorder = m_recorder->audioRecorder();
    if (fileRecorder)
        fileRecorder->stop();
    m_recorder->detachLevelMonitor(fileRecorder);
    m_recorder->setRecording(false);
}

QCoro::Task<QStringList> MeetingAudioService::stop()
{
    // A second stop while one is pending returns the current files without waiting.
    if (m_isStopping)
        co_return m_recordingFiles;
    m_isStopping = true;
    invalidateTimer();
    emit changed();

    QPointer<MeetingAudioService> self(this);
    if (m_recorder) {
        double time = 0;
        if (AudioFileRecorder* fileRecorder = m_recorder->audioRecorder()) {
            fileRecorder->updateMeters();
            time = fileRecorder->currentTime();
        }
        // The last polled time is kept before stopping, in case the file's duration cannot be
        // read.
        m_elapsedSeconds = std::max(m_elapsedSeconds, time);
        m_capturedAudioSeconds = m_elapsedSeconds;
        QCoro::Task<> stopping = m_recorder->stopRecording();
        co_await stopping;
        if (!self)
            co_return QStringList();
    }
    if (m_outputPath) {
        // The file's own duration, when it can be read, replaces the polled time.
        if (const std::optional<double> seconds = meetingtrack::durationSeconds(*m_outputPath)) {
            m_elapsedSeconds = *seconds;
            m_capturedAudioSeconds = *seconds;
        }
    }
    m_microphoneLevel = 0;
    m_isRecording = false;
    m_recorder.reset();
    m_statusMessage = QStringLiteral("Recording saved");
    // The result is copied before m_isStopping is cleared and changed() is emitted.
    const QStringList result = m_recordingFiles;
    m_isStopping = false;
    emit changed();
    co_return result;
}

void MeetingAudioService::handleApplicationWillTerminate()
{
    // With no recorder there is no file to close.
    if (!m_recorder)
        return;
    qCInfo(lcMeeting) << "Quitting during a meeting recording: the file is closed";
    stopFileRecorderNow();
}

#include "moc_MeetingAudioService.cpp"
