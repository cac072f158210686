/*
 * Keeps one loaded speech recogniser and the folder it came from, and replaces it only after a new
 * one has finished loading on a background thread. Each transcription takes a snapshot of the
 * current recogniser, runs it in the background, and copies the text, confidence, token timings
 * and duration into a TranscriptionResult. The service owns a shared flag and the work watches it
 * through a weak pointer, so work that ends after the service is destroyed writes nothing.
 */
#include "recognition/ParakeetTranscriptionService.h"

#include "platform/UserDefaults.h"
#include "recognition/engine/SpeechRecognizer.h"
#include "recognition/BackgroundWork.h"
#include "recognition/WhisperServiceError.h"
#include "names/UserDefaultsKeys.h"

#include <QElapsedTimer>

ParakeetTranscriptionService::ParakeetTranscriptionService(UserDefaults& defaults, RecognizerFactory makeRecognizer)
    : m_defaults(defaults)
    , m_makeRecognizer(std::move(makeRecognizer))
{
}

ParakeetTranscriptionService::~ParakeetTranscriptionService() = default;

QCoro::Task<> ParakeetTranscriptionService::loadModel(QString modelFolder)
{
    // A reload of the same folder is skipped; a different folder always builds a fresh recogniser.
    if (m_manager && m_currentModelPath == modelFolder)
        co_return;
    // The new recogniser loads on its own, so the current one stays usable for transcriptions
    // until the swap.
    std::shared_ptr<SpeechRecognizer> recognizer = m_makeRecognizer();
    // (The background task is named: g++ 12 destroys a lambda temporary inside co_await twice.)
    QCoro::Task<> loading = recognition::runInBackground([recognizer, modelFolder] { recognizer->loadModels(modelFolder); });
    // Taken before the suspension: if the service is destroyed during the load, m_alive is freed
    // and this pointer expires.
    const std::weak_ptr<bool> alive = m_alive;
    co_await loading;
    if (alive.expired())
        co_return;
    // The swap happens only after a successful load; a load that throws skips it, and the old
    // recogniser stays.
    m_manager = std::move(recognizer);
    m_currentModelPath = modelFolder;
}

QCoro::Task<TranscriptionResult> ParakeetTranscriptionService::transcribe(QString audioFile, QString modelName, RecognitionControl control)
{
    // The local copy keeps this recogniser alive for the whole call, even if a later loadModel
    // replaces m_manager in the meantime.
    const std::shared_ptr<SpeechRecognizer> recognizer = m_manager;
    if (!recognizer || !recognizer->isReady())
        throw WhisperServiceError(WhisperServiceError::Kind::initializationFailed);

    QElapsedTimer elapsed;
    elapsed.start();
    QCoro::Task<SpeechRecognitionResult> recognizing = recognition::runInBackground(
        [recognizer, audioFile, control] { return recognizer->transcribeWithControl(audioFile, SpeechAudioSource::system, control); });
    const std::weak_ptr<bool> alive = m_alive;
    const SpeechRecognitionResult recognized = co_await recognizing;
    // A result that arrives after the service is gone is reported as initializationFailed instead
    // of being returned.
    if (alive.expired())
        throw WhisperServiceError(WhisperServiceError::Kind::initializationFailed);
    const double processingTime = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;

    TranscriptionResult result;
    result.text = recognized.text;
    result.confidence = recognized.confidence;
    if (recognized.tokenTimings) {
        for (const TokenTiming& token : *recognized.tokenTimings)
            result.segments.append(TranscriptionSegment{token.token, token.startTime, token.endTime, token.confidence});
    }
    const std::optional<QString> language = m_defaults.stringValue(QLatin1String(UserDefaultsKeys::localTranscriptionLanguage));
    // An unset or empty language setting is recorded as "en".
    result.language = language && !language->isEmpty() ? *language : QStringLiteral("en");
    result.duration = recognized.duration;
    result.modelUsed = modelName;
    result.processingTime = processingTime;
    co_return result;
}
