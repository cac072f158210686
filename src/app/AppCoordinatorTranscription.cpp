// After the stop: the recorded file, the on-device recognition with the model's language
// settings, the raw text saved to the history, and the hand-over to post-processing or to the
// failure handling. A result that comes back after a cancel or after a newer dictation began is
// dropped here.
#include "app/AppCoordinator.h"

#include "app/DictationLog.h"
#include "app/DictationRecorder.h"
#include "capture/TranscriptionError.h"
#include "platform/Scheduler.h"
#include "platform/UuidText.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/RecordingTranscriber.h"
#include "recognition/UnifiedModelManager.h"
#include "recognition/WhisperService.h"
#include "recognition/WhisperServiceError.h"
#include "recognition/engine/SpeechRecognizerError.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <atomic>
#include <memory>
#include <variant>

struct AppCoordinator::LocalOutcome {
    struct Success {
        QString text;
        double duration = 0;
    };
    std::variant<Success, TranscriptionError> value;
};

namespace {

QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SpeechRecognizerError& failure) {
        return failure.description();
    } catch (const std::exception& failure) {
        return QString::fromLocal8Bit(failure.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

} // namespace

QCoro::Task<> AppCoordinator::processRecording()
{
    const int expectedGeneration = m_outputSession.generation;
    const std::optional<QString> recording = m_services.recorder.validateRecordingFile();
    if (!recording) {
        setAppState(AppState::error(noAudioFileCreated));
        hideRecordingIndicator();
        co_return;
    }
    if (m_outputSession.isCancelled) {
        setAppState(AppState::idle());
        hideRecordingIndicator();
        co_return;
    }

    setAppState(AppState::processing());
    m_backendRequestStartTimeMs = m_services.scheduler.nowMs();

    const QPointer<AppCoordinator> self(this);
    std::optional<LocalOutcome> outcome;
    if (m_lockedTranscriptionMode == TranscriptionMode::local) {
        outcome = co_await transcribeLocally(*recording);
        if (!self)
            co_return;
    } else {
        outcome = LocalOutcome{TranscriptionError::apiError(404, parakeetNotReady)};
    }
    m_backendResponseTimeMs = m_services.scheduler.nowMs();

    if (m_outputSession.generation != expectedGeneration)
        co_return;
    // The history holds the text and a copy of the audio by now: an end of the process during the
    // post-processing must not bring the recording back at the next start.
    m_services.recorder.discardRecording();
    if (m_outputSession.isCancelled) {
        setAppState(AppState::idle());
        hideRecordingIndicator();
        co_return;
    }

    if (const auto* failure = std::get_if<TranscriptionError>(&outcome->value)) {
        co_await handleTranscriptionError(*failure);
        co_return;
    }
    const auto& success = std::get<LocalOutcome::Success>(outcome->value);
    co_await postProcess(success.text, *recording, success.duration, expectedGeneration);
}

QCoro::Task<AppCoordinator::LocalOutcome> AppCoordinator::transcribeLocally(QString audioFile)
{
    WhisperService& recogniser = m_services.recogniser;
    const std::optional<WhisperModel> model = recogniser.selectedModel();
    if (!model) {
        co_return LocalOutcome{TranscriptionError::apiError(
            500, QStringLiteral("The on-device speech model isn't set up yet. Quit and reopen Quillvoice to finish setup and download it."))};
    }
    if (!recogniser.isModelDownloaded(UuidText::upper(model->id))) {
        co_return LocalOutcome{TranscriptionError::apiError(
            500, QStringLiteral("The selected model '%1' isn't downloaded. Quit and reopen Quillvoice to finish setup and download it.")
                     .arg(model->name))};
    }

    const int generation = m_outputSession.generation;
    const std::optional<UnifiedModel> catalogueModel = m_services.models.selectedModel();
    const QString settingsKey = catalogueModel ? catalogueModel->modelId : UuidText::upper(model->id);
    QString language = QStringLiteral("auto");
    bool translate = false;
    try {
        if (const std::optional<ModelLanguageSettings> stored = m_services.transcriptionDatabase.getModelLanguageSettings(settingsKey)) {
            language = stored->inputLanguage;
            translate = stored->translateToEnglish;
        }
    } catch (...) {
        // Unreadable settings: detect the language, no translation.
        qCWarning(lcDictation).noquote() << "The model's language settings could not be read:" << describe(std::current_exception());
    }

    // The recording goes the one road of every transcription: recognised, then saved to the
    // history. A coordinator that goes away meanwhile (the application quits) stops the
    // recogniser and saves nothing; the recording stays for the next start.
    const QPointer<AppCoordinator> self(this);
    const auto gone = std::make_shared<std::atomic<bool>>(false);
    const QMetaObject::Connection watch = connect(this, &QObject::destroyed, [gone] { gone->store(true); });
    RecordingTranscriber::Request request;
    request.audioFile = audioFile;
    request.language = language;
    request.translate = translate;
    request.cancelled = gone;
    request.recognised = [this] { m_stageTimes.recognitionFinished = m_services.scheduler.nowMs(); };
    m_stageTimes.recognitionStarted = m_services.scheduler.nowMs();
    const RecordingTranscriber::Outcome outcome = co_await m_services.transcriber.transcribe(std::move(request));
    if (!self || outcome.status == RecordingTranscriber::Outcome::Status::cancelled)
        co_return LocalOutcome{TranscriptionError(TranscriptionError::Kind::unknownError)};
    disconnect(watch);

    if (outcome.status == RecordingTranscriber::Outcome::Status::failed) {
        m_stageTimes.recognitionFinished = m_services.scheduler.nowMs();
        m_services.localTranscription.setRecording(false);
        m_services.localTranscription.setProcessing(false);
        try {
            std::rethrow_exception(outcome.error);
        } catch (const WhisperServiceError& error) {
            QString message = error.errorDescription();
            if (error.kind() == WhisperServiceError::Kind::transcriptionFailed) {
                message = error.message();
                if (message.contains(QLatin1String("No audible speech")) || message.contains(QLatin1String("No meaningful speech")))
                    message = noSpeechDetected;
            }
            co_return LocalOutcome{TranscriptionError::apiError(500, message)};
        } catch (...) {
        }
        co_return LocalOutcome{TranscriptionError::networkError(describe(outcome.error))};
    }

    if (outcome.status == RecordingTranscriber::Outcome::Status::notSaved) {
        // The history row is not essential to the dictation: it goes on, and the delivery says
        // that the text was not kept.
        m_historySaveFailure = {generation, describe(outcome.error)};
        qCWarning(lcDictation).noquote() << "The dictation could not be saved to the history:" << m_historySaveFailure.reason;
    }
    m_stageTimes.historySaved = m_services.scheduler.nowMs();
    co_return LocalOutcome{LocalOutcome::Success{outcome.result.text, outcome.result.duration}};
}
