#pragma once

#include "recognition/TranscriptionResult.h"
#include "storage/WhisperModel.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class NotificationCenter;
class OneShotTimer;
class ParakeetTranscriptionService;
class UserDefaults;

// The front through which the application turns a recorded audio file into text on the device:
// the local models and the selected one (remembered under "selectedWhisperModel"), a preload
// shared by everyone who asks while it runs, transcription of a file into a TranscriptionResult,
// and a 300-second idle timer. Only Parakeet models are transcribed; a loaded Parakeet model stays
// loaded (the idle expiry releases only an engine of another kind, and none is ever loaded).
//
// Everything here lives on the main thread, except selectModel(), which may be called from any
// thread and queues its changes there.
class WhisperService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY isTranscribingChanged)
    Q_PROPERTY(double transcriptionProgress READ transcriptionProgress NOTIFY transcriptionProgressChanged)

public:
    static constexpr std::chrono::seconds idleTimeout{300};

    // `modelsDirectory` holds the installed models; `resourcesFolder` the files shipped with the
    // application. `availableModels` replaces the (empty) list right after creation, on the main
    // thread's queue, followed by the restore of the remembered selection.
    WhisperService(ParakeetTranscriptionService& parakeet, QString modelsDirectory, QString resourcesFolder,
                   UserDefaults& defaults, NotificationCenter& notifications, std::unique_ptr<OneShotTimer> idleTimer,
                   QList<WhisperModel> availableModels, QObject* parent = nullptr);
    ~WhisperService() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static WhisperService& shared();

    const QList<WhisperModel>& availableModels() const { return m_availableModels; }
    const std::optional<WhisperModel>& selectedModel() const { return m_selectedModel; }
    bool isTranscribing() const { return m_isTranscribing; }
    double transcriptionProgress() const { return m_transcriptionProgress; }
    bool isPreloading() const { return m_isPreloading; }
    // The last preload or transcription failure.
    std::exception_ptr lastError() const { return m_lastError; }
    // The per-model download fraction, written by the model downloader.
    const QMap<QString, double>& downloadProgress() const { return m_downloadProgress; }
    void setDownloadProgress(const QString& modelId, double fraction);

    // Whether a model download is running; the idle expiry waits another period while it is.
    void setActiveDownloadsProbe(std::function<bool()> probe) { m_hasActiveDownloads = std::move(probe); }
    const OneShotTimer& idleTimer() const { return *m_idleTimer; }

    // Whether the model with this id (upper-case UUID text) is known and installed.
    bool isModelDownloaded(const QString& modelId) const;
    // Where the model's files are: the models folder, else a copy shipped with the application.
    std::optional<QString> modelPath(const WhisperModel& model) const;

    void selectModel(const WhisperModel& model);
    // Loads the selected model, or waits for the load already in flight. Never fails: a failure
    // lands in lastError().
    QCoro::Task<> preloadModel();
    // Called by the idle timer.
    void unloadModel();
    // `language` and `translate` are the caller's choices; the Parakeet recogniser uses neither.
    // Every failure is thrown (and announced with "whisperTranscriptionFailed"). Once `cancelled`
    // reads true the recogniser stops at its next step and SpeechRecognizerError (cancelled) is
    // thrown, announced as no failure. `progress` hears the fraction of the audio done, rising,
    // on the main thread; transcriptionProgress follows it.
    QCoro::Task<TranscriptionResult> transcribe(QString audioFile, QString language, bool translate,
                                                std::shared_ptr<const std::atomic<bool>> cancelled = {},
                                                std::function<void(double)> progress = {});

signals:
    void availableModelsChanged();
    void selectedModelChanged();
    void isTranscribingChanged();
    void transcriptionProgressChanged();
    void downloadProgressChanged();
    void lastErrorChanged();

private:
    void restoreSelectedModel();
    QCoro::Task<> performPreload(WhisperModel model);
    void resetIdleTimer();
    void cancelIdleTimer();
    void onIdleTimeout();
    void handleTranscriptionError(std::exception_ptr error);
    void finishTranscription(bool completed = true);
    void setSelectedModel(const std::optional<WhisperModel>& model);
    void setTranscribing(bool transcribing);
    void setTranscriptionProgress(double progress);
    void setLastError(std::exception_ptr error);

    ParakeetTranscriptionService& m_parakeet;
    QString m_modelsDirectory;
    QString m_resourcesFolder;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    std::unique_ptr<OneShotTimer> m_idleTimer;
    std::function<bool()> m_hasActiveDownloads;

    QList<WhisperModel> m_availableModels;
    std::optional<WhisperModel> m_selectedModel;
    bool m_isTranscribing = false;
    QMap<QString, double> m_downloadProgress;
    double m_transcriptionProgress = 0;
    std::exception_ptr m_lastError;
    // An engine handle of an architecture other than Parakeet, with its model path; never set.
    std::shared_ptr<void> m_whisperBridge;
    std::optional<QString> m_currentModelPath;
    bool m_isPreloading = false;
    // Moves on with every transcription, so that a late progress report of an earlier one is dropped.
    quint64 m_transcriptionRun = 0;
    // The preload in flight, shared by everyone who asks meanwhile.
    std::optional<QFuture<void>> m_preloadTask;
};
