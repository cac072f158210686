/*
 * Runs dictation recordings. It chooses the file path, checks microphone permission, builds a new
 * AudioFileRecorder for each recording from the environment's source factory, and tracks that
 * recorder's state. startRecording resets the per-recording state, waits for permission and a
 * short pause, then runs startBatchRecording directly or the retry path when automatic recovery is
 * on. Recorder signals arrive in audioRecorderDidFinishRecording and
 * audioRecorderEncodeErrorDidOccur, which publish the stopped state through a queued
 * setRecording(false). removeDiscardedFile carries out a discard request only once no stop is in
 * progress and no recorder still writes.
 */
#include "capture/AudioRecorderService.h"

#include "capture/AudioFileRecorder.h"
#include "capture/AudioRecordingSettings.h"
#include "capture/CaptureLog.h"
#include "platform/AppLog.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/PermissionService.h"
#include "capture/RecordingsFolder.h"
#include "platform/Scheduler.h"
#include "platform/AudioSampleSource.h"
#include "platform/SystemWakeNotifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

AudioRecorderService::AudioRecorderService(SettingsManager& settingsManager, std::optional<QString> configuredRecordingPath,
                                           bool automaticRecovery, Environment environment, QObject* parent)
    : QObject(parent)
    , m_settingsManager(settingsManager)
    , m_env(std::move(environment))
    , m_configuredRecordingPath(std::move(configuredRecordingPath))
    , m_automaticRecovery(automaticRecovery)
{
    // The path is settled before any pre-warming starts.
    setupRecordingURL();
    if (m_automaticRecovery)
        preWarmAudioSystem();
    connect(&m_env.wake, &SystemWakeNotifier::didWake, this, &AudioRecorderService::handleSystemWake);
}

AudioRecorderService::~AudioRecorderService()
{
    // Marks a start-up check pass that may still be pending as ended before the members go.
    if (m_checkPass)
        m_checkPass->ended = true;
    // The file recorders end here, while this object is still whole: a sound server stream may
    // run the event loop as it closes, delivering what was queued for this object.
    const QList<AudioFileRecorder*> recorders = findChildren<AudioFileRecorder*>(Qt::FindDirectChildrenOnly);
    for (AudioFileRecorder* recorder : recorders) {
        // Disconnected first, so nothing the recorder emits while closing reaches this object's
        // slots.
        disconnect(recorder, nullptr, this, nullptr);
        // The shared level monitor samples on a timer of its own: it lets go of the recorder
        // before the recorder begins to end.
        if (!m_configuredRecordingPath && m_env.levelMonitor.audioRecorder() == recorder)
            m_env.levelMonitor.releaseRecorder();
    }
    // Deleted at once rather than with deleteLater, so they end before this object's members.
    qDeleteAll(recorders);
    // Cleared so the discard below is not held back by a stop that was still pending.
    m_isStopping = false;
    removeDiscardedFile();
}

void AudioRecorderService::setupRecordingURL()
{
    // A configured path is used as given, with its folder created. It is never discarded, and
    // interrupted recordings are claimed only for the per-process file.
    if (m_configuredRecordingPath) {
        m_tempFilePath = *m_configuredRecordingPath;
        QDir().mkpath(QFileInfo(m_tempFilePath).absolutePath());
        return;
    }
    if (m_env.recordingsFolder.isEmpty())
        return;
    // Example: process id 4321 gives recording-4321.wav inside the recordings folder.
    m_tempFilePath = QDir(m_env.recordingsFolder).filePath(QStringLiteral("recording-%1.wav").arg(m_env.processId));
    m_interruptedRecordings = RecordingsFolder::claimInterruptedRecordings(m_env.recordingsFolder, m_env.processId);
}

void AudioRecorderService::discardRecordingFile()
{
    // Only the per-process temporary file is ever removed.
    if (m_configuredRecordingPath || m_tempFilePath.isEmpty())
        return;
    // The request is kept, so a later stop or setRecording(false) can complete the removal if a
    // recorder still writes now.
    m_discardRequested = true;
    removeDiscardedFile();
}

void AudioRecorderService::removeDiscardedFile()
{
    // The published flag is no guide here: it turns false in a later turn of the event loop than
    // the stop, and the stop's caller is usually the one discarding. What counts is whether a
    // recorder still writes into the file.
    if (!m_discardRequested || m_isStopping)
        return;
    // A recorder that is still writing holds the removal back until a later call.
    if (const AudioFileRecorder* recorder = m_audioRecorder.data(); recorder && recorder->isRecording())
        return;
    QFile::remove(m_tempFilePath);
}

void AudioRecorderService::setRecording(bool value)
{
    m_isRecording = value;
    emit isRecordingChanged(value);
    // Publishing the stopped state is one of the points where a held-back discard completes.
    if (!value)
        removeDiscardedFile();
}

void AudioRecorderService::setRecordingError(std::optional<AudioRecorderError> error)
{
    m_recordingError = error;
    emit recordingErrorChanged();
}

void AudioRecorderService::queueRecording(bool value)
{
    // Queued, so the change is published in a later turn of the event loop, after the current
    // caller returns.
    QMetaObject::invokeMethod(this, [this, value] { setRecording(value); }, Qt::QueuedConnection);
}

void AudioRecorderService::updateRecordingDuration()
{
    // Does nothing until a start has been stamped. nowMs is in milliseconds and the duration is in
    // seconds.
    if (m_recordingStartMs)
        m_recordingDuration = double(m_env.scheduler.nowMs() - *m_recordingStartMs) / 1000.0;
}

QCoro::Task<bool> AudioRecorderService::startRecording()
{
    // A new dictation takes the file over, also a recording that still runs.
    m_discardRequested = false;
    // A recording that is already running counts as success, and the discard flag above is still
    // cleared.
    if (m_isRecording)
        co_return true;
    setRecordingError(std::nullopt);
    m_recordingStartMs = m_env.scheduler.nowMs();
    m_recordingDuration = 0.0;
    m_restartAttempts = 0;
    m_userInitiatedStop = false;

    if (!m_env.permissions.checkMicrophonePermission()) {
        // Asks again only when the cached check fails; a refusal ends the start with setupFailed.
        const bool granted = co_await m_env.permissions.refreshMicrophonePermission();
        if (!granted) {
            setRecordingError(AudioRecorderError::setupFailed);
            co_return false;
        }
    }
    AppLog::write(lcCapture(), "startRecording()", QStringLiteral("Microphone permission granted, starting recording"));
    // Waits startPauseMs before any capture stream is made.
    co_await m_env.scheduler.pause(startPauseMs, this);

    if (m_automaticRecovery) {
        const bool started = co_await startBatchRecordingWithRetry();
        co_return started;
    }
    const bool started = co_await startBatchRecording();
    co_return started;
}

QCoro::Task<bool> AudioRecorderService::startBatchRecording()
{
    constexpr const char* function = "startBatchRecording()";
    AppLog::write(lcCapture(), function, QStringLiteral("Starting batch recording"));
    if (m_tempFilePath.isEmpty()) {
        setRecordingError(AudioRecorderError::fileAccessFailed);
        co_return false;
    }
    AppLog::write(lcCapture(), function, QStringLiteral("Will record to file: ") + m_tempFilePath);
    // Removes a link itself, never what it points to; a failure leaves the start going on.
    QFile::remove(m_tempFilePath);

    const AudioRecordingSettings settings = AudioRecordingSettings::dictation();
    AppLog::write(lcCapture(), function, QStringLiteral("Starting batch recording with settings: ") + settings.description());
    // A recorder kept from pre-warming is let go once pre-warming has finished; the recording
    // builds its own.
    if (m_isPreWarmingComplete && m_preWarmedRecorder) {
        m_preWarmedRecorder->deleteLater();
        m_preWarmedRecorder = nullptr;
    }

    // A null source from the factory means no capture stream could be made.
    std::unique_ptr<AudioSampleSource> source = m_env.sources.create(int(settings.sampleRate), settings.channelCount);
    if (!source) {
        setRecordingError(AudioRecorderError::setupFailed);
        co_return false;
    }
    // Parented to this service, so the destructor finds it among the direct children.
    auto* recorder = new AudioFileRecorder(m_tempFilePath, settings, std::move(source), this);
    // Installed before preparing, so its signals are already connected when it starts.
    replaceAudioRecorder(recorder);
    // The result is ignored: record() prepares again and fails below when preparation cannot
    // succeed.
    recorder->prepareToRecord();
    recorder->setMeteringEnabled(true);
    if (!recorder->record()) {
        setRecordingError(AudioRecorderError::recordingFailed);
        co_return false;
    }
    // Stamped again after record(), so the duration leaves out the permission wait and the pause.
    m_recordingStartMs = m_env.scheduler.nowMs();

    setRecording(true);
    setRecordingError(std::nullopt);
    // The shared level monitor follows only the per-process recording, never a configured path.
    if (!m_configuredRecordingPath)
        m_env.levelMonitor.setRecorder(recorder);

    if (m_automaticRecovery)
        startAudioLevelMonitoring();
    co_return true;
}

void AudioRecorderService::replaceAudioRecorder(AudioFileRecorder* recorder)
{
    if (AudioFileRecorder* previous = m_audioRecorder.data()) {
        // A recorder that is being replaced reports nothing more.
        disconnect(previous, nullptr, this, nullptr);
        // Stopped while already disconnected, so its finishedRecording is not handled here, then
        // deleted in a later turn.
        previous->stop();
        previous->deleteLater();
    }
    m_audioRecorder = recorder;
    connect(recorder, &AudioFileRecorder::finishedRecording, this,
            [this, recorder](bool successfully) { audioRecorderDidFinishRecording(recorder, successfully); });
    connect(recorder, &AudioFileRecorder::encodeErrorOccurred, this,
            [this, recorder](const QString& error) { audioRecorderEncodeErrorDidOccur(recorder, error); });
}

void AudioRecorderService::audioRecorderDidFinishRecording(AudioFileRecorder* recorder, bool successfully)
{
    // Read before the branch below may clear it.
    const bool stopWasAsked = m_userInitiatedStop;
    detachLevelMonitor(recorder);
    updateRecordingDuration();
    AppLog::write(lcCapture(), "audioRecorderDidFinishRecording(_:successfully:)",
               QStringLiteral("Audio recorder finished: success=%1, duration=%2s")
                   .arg(successfully ? QStringLiteral("true") : QStringLiteral("false"),
                        QString::number(m_recordingDuration, 'g', QLocale::FloatingPointShortest)));
    if (!successfully)
        setRecordingError(AudioRecorderError::recordingFailed);

    // Example: with recovery on, a 0.2 s recording that failed with no stop request and
    // m_restartAttempts at 2 queues restartAfterShortRecording; at 3 it only publishes the stopped
    // state.
    if (m_automaticRecovery && m_recordingDuration < 0.3) {
        if (m_userInitiatedStop) {
            m_userInitiatedStop = false;
            queueRecording(false);
        } else if (!successfully && m_restartAttempts <= 2) {
            // Queued, so the restart runs after this handler and the recorder's emit have
            // returned.
            QMetaObject::invokeMethod(this, &AudioRecorderService::restartAfterShortRecording, Qt::QueuedConnection);
        } else {
            queueRecording(false);
        }
    } else {
        queueRecording(false);
    }
    // The start-up check watching this recording sees it stopped.
    if (m_automaticRecovery && m_checkPass && m_checkPass->recorder == recorder)
        checkEarlyStop(m_checkPass, stopWasAsked);
}

void AudioRecorderService::audioRecorderEncodeErrorDidOccur(AudioFileRecorder* recorder, const QString& error)
{
    // Unlike a finish, a write error never leads to a restart.
    detachLevelMonitor(recorder);
    qCWarning(lcCapture).noquote() << "Recording could not be written:" << error;
    setRecordingError(AudioRecorderError::recordingFailed);
    queueRecording(false);
}

QCoro::Task<> AudioRecorderService::stopRecording()
{
    AppLog::write(lcCapture(), "stopRecording()", QStringLiteral("Stopping recording"));
    // Set even when the call returns at once below.
    m_userInitiatedStop = true;
    // A second stop while one is pending, or a stop with nothing recording, does nothing more.
    if (m_isStopping || !m_isRecording)
        co_return;
    m_isStopping = true;
    // With recovery on, capture goes on for stopTailMs before the recorder is stopped.
    if (m_automaticRecovery)
        co_await m_env.scheduler.pause(stopTailMs, this);
    updateRecordingDuration();
    stopBatchRecording();
    // Cleared before removeDiscardedFile, which does nothing while it is set.
    m_isStopping = false;
    removeDiscardedFile();
}

void AudioRecorderService::stopBatchRecording()
{
    if (m_audioRecorder)
        m_audioRecorder->stop();
    // The release is queued too, and the QPointer guard skips it if the recorder is gone by then
    // or the monitor follows another recorder.
    detachLevelMonitor(m_audioRecorder.data());
    queueRecording(false);
}

void AudioRecorderService::detachLevelMonitor(AudioFileRecorder* recorder)
{
    if (m_configuredRecordingPath)
        return;
    QPointer<AudioFileRecorder> guard(recorder);
    QMetaObject::invokeMethod(
        this,
        [this, guard] {
            if (guard && m_env.levelMonitor.audioRecorder() == guard.data())
                m_env.levelMonitor.releaseRecorder();
        },
        Qt::QueuedConnection);
}

std::optional<QString> AudioRecorderService::validateRecordingFile() const
{
    // An empty path, a missing file or a file smaller than minimumRecordingBytes all give nullopt.
    if (m_tempFilePath.isEmpty())
        return std::nullopt;
    const QFileInfo info(m_tempFilePath);
    if (!info.exists())
        return std::nullopt;
    if (info.size() < minimumRecordingBytes)
        return std::nullopt;
    return m_tempFilePath;
}

#include "moc_AudioRecorderService.cpp"
