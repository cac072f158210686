#pragma once

#include "capture/AudioFileRecorder.h"
#include "capture/AudioRecorderError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AudioBufferDelegate;
class AudioInputDevices;
class AudioSampleSourceFactory;
class LocalAudioLevelMonitor;
class PermissionService;
class Scheduler;
class SettingsManager;
class SystemWakeNotifier;

// Records the default audio input into one 16 kHz mono 16-bit WAV file.
//
// The dictation creates one for the life of the process with no fixed file and with automatic
// recovery on: it records into "recording-<process id>.wav" of the private recordings folder,
// feeds the shared level monitor, pre-warms the sound system, retries its start, restarts a
// recording that stops by itself at once, and keeps recording 1.25 seconds after a stop. The
// meeting recorder creates one per run with a file of its own and without recovery.
//
// Main thread only: the pauses and the start-up check run on the scheduler.
class AudioRecorderService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
    // What the recorder stands on.
    struct Environment {
        PermissionService& permissions;
        AudioInputDevices& inputs;
        AudioSampleSourceFactory& sources;
        SystemWakeNotifier& wake;
        LocalAudioLevelMonitor& levelMonitor;
        Scheduler& scheduler;
        // Where dictation recordings (and the pre-warming scratch file) go.
        QString recordingsFolder;
        qint64 processId;
    };

    static constexpr int maxRestartAttempts = 3;
    static constexpr qint64 startPauseMs = 25;
    static constexpr qint64 stopTailMs = 1250;
    static constexpr qint64 preWarmDelayMs = 5000;
    static constexpr qint64 attemptPauseMs = 100;
    static constexpr qint64 startupCheckIntervalMs = 250;
    static constexpr qint64 minimumRecordingBytes = 500;

    AudioRecorderService(SettingsManager& settingsManager, std::optional<QString> configuredRecordingPath, bool automaticRecovery,
                         Environment environment, QObject* parent = nullptr);
    ~AudioRecorderService() override;

    // True when a recording runs on return (also when one already ran); on false
    // recordingError() says why.
    QCoro::Task<bool> startRecording();
    // Ends the recording; with automatic recovery it returns 1.25 seconds later, the tail
    // recorded. isRecording turns false on the main thread shortly after.
    QCoro::Task<> stopRecording();
    // The recorded file, or nothing when there is no file or it is too small to hold audio.
    std::optional<QString> validateRecordingFile() const;

    // Removes the dictation's recorded file once the dictation is done with it (transcribed and
    // saved, cancelled or failed), so that a file found at the next start is always one whose
    // dictation was interrupted. Asked while a recording still runs or stops, the file goes as soon
    // as nothing writes into it any more; whatever is recorded into it until the next start goes
    // too. Does nothing for a recorder with a fixed file.
    void discardRecordingFile();
    // The recordings of interrupted dictations this dictation recorder took over at creation
    // (RecordingsFolder::claimInterruptedRecordings), to be transcribed into the history.
    const QStringList& interruptedRecordings() const { return m_interruptedRecordings; }

    bool isRecording() const { return m_isRecording; }
    std::optional<AudioRecorderError> recordingError() const { return m_recordingError; }
    // The file every start records into.
    QString tempFilePath() const { return m_tempFilePath; }
    std::optional<QString> configuredRecordingPath() const { return m_configuredRecordingPath; }
    bool automaticRecovery() const { return m_automaticRecovery; }
    SettingsManager& settingsManager() const { return m_settingsManager; }

    // The file recorder of the current or last recording (the meeting recorder reads its level
    // and time from it).
    AudioFileRecorder* audioRecorder() const { return m_audioRecorder.data(); }
    int restartAttempts() const { return m_restartAttempts; }
    double recordingDuration() const { return m_recordingDuration; }
    bool isStopping() const { return m_isStopping; }
    bool isPreWarmingComplete() const { return m_isPreWarmingComplete; }
    AudioFileRecorder* preWarmedRecorder() const { return m_preWarmedRecorder.data(); }

    // The immediate stop of the meeting recorder: it sets userInitiatedStop, stops
    // audioRecorder(), detaches the level monitor and sets isRecording itself.
    bool userInitiatedStop() const { return m_userInitiatedStop; }
    void setUserInitiatedStop(bool value) { m_userInitiatedStop = value; }
    void setRecording(bool value);
    // Releases the shared level monitor when it meters `recorder` (later, on the main thread);
    // does nothing for a recorder with a fixed file.
    void detachLevelMonitor(AudioFileRecorder* recorder);

    // A delegate for audio buffers, kept and never called.
    AudioBufferDelegate* audioBufferDelegate() const { return m_audioBufferDelegate; }
    void setAudioBufferDelegate(AudioBufferDelegate* delegate) { m_audioBufferDelegate = delegate; }

signals:
    // Sent at every assignment, also of the same value.
    void isRecordingChanged(bool isRecording);
    void recordingErrorChanged();

private:
    // One pass of the start-up check, watching the recording of one start.
    struct CheckPass {
        qint64 beganMs = 0;
        QPointer<AudioFileRecorder> recorder;
        bool restartRequested = false;
        bool ended = false;
    };

    void setupRecordingURL();
    void setRecordingError(std::optional<AudioRecorderError> error);
    void queueRecording(bool value);
    // Removes the file of a discarded dictation once no recorder writes into it.
    void removeDiscardedFile();
    QCoro::Task<bool> startBatchRecording();
    void stopBatchRecording();
    void replaceAudioRecorder(AudioFileRecorder* recorder);
    void updateRecordingDuration();
    void audioRecorderDidFinishRecording(AudioFileRecorder* recorder, bool successfully);
    void audioRecorderEncodeErrorDidOccur(AudioFileRecorder* recorder, const QString& error);

    // Recovery.
    void preWarmAudioSystem();
    void createPreWarmedRecorder();
    void handleSystemWake();
    QCoro::Task<bool> startBatchRecordingWithRetry();
    void startAudioLevelMonitoring();
    void monitorAudioLevels(const std::shared_ptr<CheckPass>& pass);
    bool checkEarlyStop(const std::shared_ptr<CheckPass>& pass, bool stopWasAsked);
    void restartAfterEarlyStop(std::shared_ptr<CheckPass> pass);
    void restartAfterShortRecording();
    QCoro::Task<> retryAfterEarlyStop(std::shared_ptr<CheckPass> pass);
    QCoro::Task<> retryAfterShortRecording();

    SettingsManager& m_settingsManager;
    Environment m_env;
    std::optional<QString> m_configuredRecordingPath;
    bool m_automaticRecovery;

    QPointer<AudioFileRecorder> m_audioRecorder;
    QString m_tempFilePath;
    QStringList m_interruptedRecordings;
    std::optional<qint64> m_recordingStartMs;
    int m_restartAttempts = 0;
    double m_recordingDuration = 0.0;
    bool m_userInitiatedStop = false;
    QPointer<AudioFileRecorder> m_preWarmedRecorder;
    bool m_isPreWarmingComplete = false;
    AudioBufferDelegate* m_audioBufferDelegate = nullptr;
    bool m_isRecording = false;
    std::optional<AudioRecorderError> m_recordingError;
    bool m_isStopping = false;
    // The dictation gave its file up; cleared by the next start.
    bool m_discardRequested = false;
    // The start-up check pass of the latest start.
    std::shared_ptr<CheckPass> m_checkPass;
};
