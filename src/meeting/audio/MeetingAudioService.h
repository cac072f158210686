#pragma once

#include "capture/AudioRecorderService.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class SettingsManager;

// The recorder of one open meeting: each run records the default microphone into one
// "microphone-<UUID>.wav" (16 kHz mono 16-bit) in the meeting folder, through a dictation
// recorder with a file of its own and no automatic recovery. A heartbeat every 0.25 s publishes
// the elapsed time and level and ends a run whose recorder stopped, or whose time stood still for
// more than 3 s, telling the owner through onError and onRecordingFinished. When the application
// quits during a run the file recorder is stopped, so the file on disk is complete. The folder is
// private (0700) and so is each recording (0600): they hold other people's voices.
//
// Main thread only; the heartbeat and the uptime come from the environment's scheduler.
class MeetingAudioService : public QObject {
    Q_OBJECT
public:
    // The progress of the current run: the largest recorder time seen and the uptime (seconds) at
    // which it last grew.
    struct Heartbeat {
        double lastDuration = 0;
        double lastProgressAt = 0;
    };

    static constexpr qint64 heartbeatIntervalMs = 250;
    static constexpr double stallSeconds = 3.0;

    MeetingAudioService(SettingsManager& settings, AudioRecorderService::Environment environment, QObject* parent = nullptr);
    ~MeetingAudioService() override;

    bool isRecording() const { return m_isRecording; }
    bool isStopping() const { return m_isStopping; }
    bool isStarting() const { return m_starting; }
    double elapsedSeconds() const { return m_elapsedSeconds; }
    double microphoneLevel() const { return m_microphoneLevel; }
    double capturedAudioSeconds() const { return m_capturedAudioSeconds; }
    const QString& statusMessage() const { return m_statusMessage; }
    const QStringList& recordingFiles() const { return m_recordingFiles; }
    AudioRecorderService* recorder() const { return m_recorder.get(); }

    // Told the status text, then the run's file names, when a run ends unexpectedly.
    void setOnError(std::function<void(const QString&)> onError) { m_onError = std::move(onError); }
    void setOnRecordingFinished(std::function<void(const QStringList&)> onFinished) { m_onRecordingFinished = std::move(onFinished); }

    // Starts a run in `folder` (made with its parents when missing). Throws MeetingAudioError
    // while a run is starting, recording or stopping, or when the microphone does not start (a
    // file it created is still listed); MeetingFileError when the folder cannot be made.
    QCoro::Task<> start(QString folder);
    // Ends the run and answers its file names. A second stop during a stop answers at once.
    QCoro::Task<QStringList> stop();

    // The application is quitting: the file recorder stops at once, so the file is complete.
    void handleApplicationWillTerminate();

    // The input level 0 to 1 of an average power in dBFS: -60 dB and below 0, 0 dB and above 1.
    static double levelForPower(double decibels);

signals:
    // Any published value changed.
    void changed();

private:
    void heartbeatTick();
    void scheduleHeartbeat(quint64 run);
    void invalidateTimer() { ++m_timerRun; m_timerActive = false; }
    double uptimeSeconds() const;
    void stopFileRecorderNow();

    SettingsManager& m_settings;
    AudioRecorderService::Environment m_environment;

    bool m_isRecording = false;
    bool m_isStopping = false;
    bool m_starting = false;
    double m_elapsedSeconds = 0;
    double m_microphoneLevel = 0;
    double m_capturedAudioSeconds = 0;
    QString m_statusMessage = QStringLiteral("Ready to record");
    QStringList m_recordingFiles;
    std::function<void(const QString&)> m_onError;
    std::function<void(const QStringList&)> m_onRecordingFinished;
    std::unique_ptr<AudioRecorderService> m_recorder;
    std::optional<QString> m_outputPath;
    quint64 m_timerRun = 0;
    bool m_timerActive = false;
    Heartbeat m_heartbeat;
};
