// The automatic recovery of the dictation recorder: pre-warming, start with retry, the start-up
// check and the short-recording rule.
#include "capture/AudioRecorderService.h"

#include "capture/AudioFileRecorder.h"
#include "capture/AudioRecordingSettings.h"
#include "capture/CaptureLog.h"
#include "platform/AppLog.h"
#include "platform/Scheduler.h"
#include "platform/AudioInputDevices.h"
#include "platform/AudioSampleSource.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace {

// In seconds, compared with m_recordingDuration: a recorder that stopped at 0.3 s counts as
// stopped early, one at 0.6 s does not.
constexpr double earlyStopDuration = 0.5;
// Early stops are only acted on while the check pass is younger than this.
constexpr qint64 earlyStopPassAgeMs = 1000;

} // namespace

// Creates the pre-warmed recorder 5 s later on the scheduler, but only while the service still
// exists and an input device is present.
void AudioRecorderService::preWarmAudioSystem()
{
    QPointer<AudioRecorderService> self(this);
    m_env.scheduler.callAfter(preWarmDelayMs, this, [self] {
        if (!self || !self->m_env.inputs.hasInput())
            return;
        self->createPreWarmedRecorder();
    });
}

void AudioRecorderService::createPreWarmedRecorder()
{
    // Without a recordings folder there is nowhere to put the scratch file, so nothing is
    // pre-warmed.
    if (m_env.recordingsFolder.isEmpty())
        return;
    // A scratch file in the private recordings folder; it exists only while preparing.
    const QString scratch = QDir(m_env.recordingsFolder)
                                .filePath(QStringLiteral("prewarm_") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".wav"));
    const AudioRecordingSettings settings = AudioRecordingSettings::preWarm();
    std::unique_ptr<AudioSampleSource> source = m_env.sources.create(int(settings.sampleRate), settings.channelCount);
    if (!source) {
        qCWarning(lcCapture).noquote() << "📊 Audio pre-warming error: no audio input stream could be made";
        return;
    }
    auto* recorder = new AudioFileRecorder(scratch, settings, std::move(source), this);
    // The scratch file is removed whether or not preparing worked; on failure the recorder is
    // deleted and the previous pre-warmed recorder and flag stay as they were.
    const bool prepared = recorder->prepareToRecord();
    QFile::remove(scratch);
    if (!prepared) {
        delete recorder;
        return;
    }
    // A newer pre-warmed recorder replaces the old one, which is deleted later rather than at
    // once.
    if (m_preWarmedRecorder)
        m_preWarmedRecorder->deleteLater();
    m_preWarmedRecorder = recorder;
    m_isPreWarmingComplete = true;
}

void AudioRecorderService::handleSystemWake()
{
    if (!m_automaticRecovery)
        return;
    // After a wake the old sound-system state is stale, so the pre-warmed recorder is dropped and
    // a new one is made 5 s later.
    m_isPreWarmingComplete = false;
    if (m_preWarmedRecorder) {
        m_preWarmedRecorder->deleteLater();
        m_preWarmedRecorder = nullptr;
    }
    preWarmAudioSystem();
}

QCoro::Task<bool> AudioRecorderService::startBatchRecordingWithRetry()
{
    // m_restartAttempts is not reset here, so at most three attempts run in total; a fourth call
    // fails with setupFailed.
    if (m_restartAttempts > 2) {
        setRecordingError(AudioRecorderError::setupFailed);
        co_return false;
    }
    ++m_restartAttempts;
    AppLog::write(lcCapture(), "startBatchRecordingWithRetry()", QStringLiteral("Recording attempt %1 of 3").arg(m_restartAttempts));
    const bool started = co_await startBatchRecording();
    if (started) {
        // A start that succeeded is only trusted if the recording is still running 100 ms later;
        // otherwise the next attempt starts.
        co_await m_env.scheduler.pause(attemptPauseMs, this);
        if (m_isRecording)
            co_return true;
        const bool retried = co_await startBatchRecordingWithRetry();
        co_return retried;
    }
    // When the third attempt fails to start, false comes back without this method setting an
    // error.
    if (m_restartAttempts > 2)
        co_return false;
    co_await m_env.scheduler.pause(attemptPauseMs, this);
    const bool retried = co_await startBatchRecordingWithRetry();
    co_return retried;
}

void AudioRecorderService::startAudioLevelMonitoring()
{
    // Ending the previous pass stops its pending 250 ms callbacks at their next run, so only the
    // latest start is watched.
    if (m_checkPass)
        m_checkPass->ended = true;
    auto pass = std::make_shared<CheckPass>();
    pass->beganMs = m_env.scheduler.nowMs();
    pass->recorder = m_audioRecorder;
    m_checkPass = pass;
    monitorAudioLevels(pass);
}

void AudioRecorderService::monitorAudioLevels(const std::shared_ptr<CheckPass>& pass)
{
    if (pass->ended || !m_isRecording) {
        pass->ended = true;
        return;
    }
    if (AudioFileRecorder* recorder = m_audioRecorder.data())
        recorder->updateMeters();
    updateRecordingDuration();
    // While checkEarlyStop does not end the pass, the check runs again every 250 ms until
    // recording stops.
    if (checkEarlyStop(pass, m_userInitiatedStop))
        return;
    m_env.scheduler.callAfter(startupCheckIntervalMs, this, [this, pass] { monitorAudioLevels(pass); });
}

// The pass looks at the recorder: one that stopped without being asked to, within the first half
// second of its recording and the first second of the pass, is started again (once per pass).
// Answers whether the pass has ended.
bool AudioRecorderService::checkEarlyStop(const std::shared_ptr<CheckPass>& pass, bool stopWasAsked)
{
    if (pass->ended)
        return true;
    AudioFileRecorder* recorder = m_audioRecorder.data();
    if (!recorder || recorder->isRecording())
        return false;
    // A stop the user asked for is not an early stop, so the pass simply ends.
    if (stopWasAsked) {
        pass->ended = true;
        return true;
    }
    updateRecordingDuration();
    // Example: the recorder stopped at 0.3 s and the pass began 750 ms ago, so a restart is
    // queued; if the stop came at 0.6 s, false is returned and polling goes on.
    if (m_recordingDuration < earlyStopDuration && m_env.scheduler.nowMs() - pass->beganMs < earlyStopPassAgeMs && !pass->restartRequested) {
        pass->restartRequested = true;
        pass->ended = true;
        // Queued, so the restart runs after this check has returned rather than inside it.
        QMetaObject::invokeMethod(this, [this, pass] { restartAfterEarlyStop(pass); }, Qt::QueuedConnection);
        return true;
    }
    return false;
}

void AudioRecorderService::restartAfterEarlyStop(std::shared_ptr<CheckPass> pass)
{
    // Once three attempts have been used, no further restart is made.
    if (m_restartAttempts > 2)
        return;
    retryAfterEarlyStop(std::move(pass));
}

QCoro::Task<> AudioRecorderService::retryAfterEarlyStop(std::shared_ptr<CheckPass> pass)
{
    co_await startBatchRecordingWithRetry();
    pass->restartRequested = false;
}

void AudioRecorderService::restartAfterShortRecording()
{
    // Marks the recording as stopped, which emits isRecordingChanged, before the retry starts it
    // again.
    setRecording(false);
    retryAfterShortRecording();
}

QCoro::Task<> AudioRecorderService::retryAfterShortRecording()
{
    co_await startBatchRecordingWithRetry();
}
