#pragma once

#include "recognition/TranscriptionResult.h"
#include "recognition/engine/RecognitionControl.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class SpeechRecognizer;
class UserDefaults;

// Holds the one on-device recogniser with the models of an installed model folder and turns its
// results into TranscriptionResults. Its state lives on the main thread; loading and recognition
// run on the thread pool while the calling coroutine waits.
class ParakeetTranscriptionService {
public:
    // Makes a new, empty recogniser for each load.
    using RecognizerFactory = std::function<std::unique_ptr<SpeechRecognizer>()>;

    ParakeetTranscriptionService(UserDefaults& defaults, RecognizerFactory makeRecognizer);
    ~ParakeetTranscriptionService();

    ParakeetTranscriptionService(const ParakeetTranscriptionService&) = delete;
    ParakeetTranscriptionService& operator=(const ParakeetTranscriptionService&) = delete;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static ParakeetTranscriptionService& shared();

    // Makes the folder's models the loaded ones; returns at once when that folder is loaded. A
    // failed load is thrown unchanged and keeps the recogniser loaded before.
    QCoro::Task<> loadModel(QString modelFolder);
    // Transcribes the file with the loaded recogniser (the one loaded when the call starts).
    // Throws WhisperServiceError(initializationFailed) before any load; the recogniser's own
    // errors pass through unchanged, a cancel through `control` as SpeechRecognizerError
    // (cancelled). `control`'s progress is called on the recognition thread.
    QCoro::Task<TranscriptionResult> transcribe(QString audioFile, QString modelName, RecognitionControl control = {});

    std::optional<QString> currentModelPath() const { return m_currentModelPath; }
    bool isLoaded() const { return m_manager != nullptr; }

private:
    UserDefaults& m_defaults;
    RecognizerFactory m_makeRecognizer;
    std::shared_ptr<SpeechRecognizer> m_manager;
    std::optional<QString> m_currentModelPath;
    // Expires with the service, so that a load or transcription that ends later touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
