/*
 * Implements the on-device transcription front: it keeps the model list and the selection,
 * restores the remembered choice after creation, loads the selected model through the Parakeet
 * service and turns audio files into results. The selection is stored as upper-case UUID text
 * under one settings key. Restoring and selecting both queue their changes onto the main thread
 * and end in preloadModel(), which hands one in-flight QFuture to every caller that arrives
 * meanwhile. transcribe() waits for that preload, or starts one, then checks the model and its
 * path again before running. finishTranscription() ends the busy state on the queue and rearms the
 * idle timer.
 */
#include "recognition/WhisperService.h"

#include "platform/NotificationCenter.h"
#include "platform/OneShotTimer.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "recognition/BackgroundWork.h"
#include "recognition/ParakeetTranscriptionService.h"
#include "recognition/RecognitionLog.h"
#include "recognition/WhisperServiceError.h"
#include "recognition/engine/SpeechRecognizerError.h"
#include "names/UserDefaultsKeys.h"
#include "storage/WhisperModelCatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace {

// Stored text is compared with UuidText::upper(id), so only upper-case UUID text matches a model.
const QString kSelectedModelKey = QString::fromLatin1(UserDefaultsKeys::selectedWhisperModel);

// Rethrows to test the dynamic type: only a SpeechRecognizerError of kind cancelled answers true,
// and any other exception answers false.
bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SpeechRecognizerError& e) {
        return e.kind() == SpeechRecognizerError::Kind::cancelled;
    } catch (...) {
    }
    return false;
}

// Text for logs and the failure notification: WhisperServiceError's own description first, then
// what() of a standard exception read as UTF-8, else a fixed fallback.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const WhisperServiceError& e) {
        return e.errorDescription();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

} // namespace

WhisperService::WhisperService(ParakeetTranscriptionService& parakeet, QString modelsDirectory, QString resourcesFolder,
                               UserDefaults& defaults, NotificationCenter& notifications,
                               std::unique_ptr<OneShotTimer> idleTimer, QList<WhisperModel> availableModels,
                               QObject* parent)
    : QObject(parent)
    , m_parakeet(parakeet)
    , m_modelsDirectory(std::move(modelsDirectory))
    , m_resourcesFolder(std::move(resourcesFolder))
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_idleTimer(std::move(idleTimer))
{
    // Queued, so the list and the restore arrive in a later turn of the event loop, after the
    // constructor has returned.
    QMetaObject::invokeMethod(
        this,
        [this, models = std::move(availableModels)] {
            m_availableModels = models;
            emit availableModelsChanged();
            restoreSelectedModel();
        },
        Qt::QueuedConnection);
}

WhisperService::~WhisperService() = default;

void WhisperService::setDownloadProgress(const QString& modelId, double fraction)
{
    m_downloadProgress.insert(modelId, fraction);
    emit downloadProgressChanged();
}

void WhisperService::restoreSelectedModel()
{
    // With no stored key the selection stays empty; a stored id missing from the list is ignored
    // and stays stored.
    const std::optional<QString> stored = m_defaults.stringValue(kSelectedModelKey);
    if (!stored)
        return;
    const auto found = std::find_if(m_availableModels.cbegin(), m_availableModels.cend(),
                                    [&](const WhisperModel& model) { return UuidText::upper(model.id) == *stored; });
    if (found == m_availableModels.cend())
        return;
    // The stored model is already selected, so no second preload is started.
    if (m_selectedModel && UuidText::upper(m_selectedModel->id) == *stored)
        return;
    const WhisperModel model = *found;
    // Queued again: the selection changes and a preload starts in a later turn, and the preload's
    // failures land in lastError().
    QMetaObject::invokeMethod(
        this,
        [this, model] {
            setSelectedModel(model);
            preloadModel();
        },
        Qt::QueuedConnection);
}

bool WhisperService::isModelDownloaded(const QString& modelId) const
{
    // The id must already be upper-case UUID text; a lower-case id never matches and answers
    // false.
    const auto found = std::find_if(m_availableModels.cbegin(), m_availableModels.cend(),
                                    [&](const WhisperModel& model) { return UuidText::upper(model.id) == modelId; });
    if (found == m_availableModels.cend())
        return false;
    return modelPath(*found).has_value();
}

std::optional<QString> WhisperService::modelPath(const WhisperModel& model) const
{
    // The installed copy wins: with fileName "a.bin" and models folder D, D/a.bin is returned if
    // it exists. Otherwise the shipped copy is asked for, which also happens when fileName is
    // empty.
    if (!model.fileName.isEmpty()) {
        const QString installed = QDir(m_modelsDirectory).filePath(model.fileName);
        if (QFileInfo::exists(installed))
            return installed;
    }
    return WhisperModelCatalog::bundledModelPath(m_resourcesFolder, model.fileName);
}

void WhisperService::selectModel(const WhisperModel& model)
{
    // `same` is read on the calling thread before the queued change. When it is true, only the
    // stored key is rewritten, and no preload or notification follows.
    const bool same = m_selectedModel && m_selectedModel->id == model.id;
    QMetaObject::invokeMethod(
        this,
        [this, model, same] {
            setSelectedModel(model);
            m_defaults.setString(kSelectedModelKey, UuidText::upper(model.id));
            if (!same)
                preloadModel();
        },
        Qt::QueuedConnection);
    if (same)
        return;
    // For a different model, the held handle and its path are dropped at once, and the queued
    // lambda then preloads the new one.
    m_whisperBridge.reset();
    m_currentModelPath.reset();
    m_notifications.post(QStringLiteral("whisperModelSelected"), {}, {{QStringLiteral("model"), QVariant::fromValue(model)}});
}

QCoro::Task<> WhisperService::preloadModel()
{
    // Copied up front, so a selection change during the awaits does not alter which model this
    // preload loads.
    const std::optional<WhisperModel> model = m_selectedModel;
    if (!model)
        co_return;
    // A load is already running: this call only waits for it, so concurrent callers share one
    // load.
    if (m_preloadTask) {
        const QFuture<void> running = *m_preloadTask;
        co_await running;
        co_return;
    }
    // The future is published before the first suspension, so callers that arrive while
    // performPreload awaits find it.
    QPromise<void> promise;
    promise.start();
    m_preloadTask = promise.future();
    const QPointer<WhisperService> self(this);
    co_await performPreload(*model);
    // If the service went away during the load, its members are left alone; the local promise
    // still finishes, so waiting callers resume.
    if (self)
        m_preloadTask.reset();
    promise.finish();
}

QCoro::Task<> WhisperService::performPreload(WhisperModel model)
{
    if (m_isPreloading)
        co_return;
    // A selected model with no file anywhere is deselected, recorded as modelNotFound and removed
    // from the settings, so the next start does not restore it.
    const std::optional<QString> path = modelPath(model);
    if (!path) {
        setSelectedModel(std::nullopt);
        setLastError(std::make_exception_ptr(WhisperServiceError(WhisperServiceError::Kind::modelNotFound)));
        m_defaults.remove(kSelectedModelKey);
        co_return;
    }
    if (model.architecture == UnifiedModelArchitecture::parakeet) {
        m_isPreloading = true;
        std::exception_ptr failure;
        const QPointer<WhisperService> self(this);
        try {
            // Any exception is captured instead of propagated, which keeps preloadModel() from
            // throwing.
            co_await m_parakeet.loadModel(*path);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure)
            qCWarning(lcRecognition).noquote() << "### [WhisperService] Preload failed:" << errorText(failure);
        // On success `failure` is null, which clears an earlier error.
        setLastError(failure);
        m_isPreloading = false;
        co_return;
    }
    m_isPreloading = true;
    cancelIdleTimer();
    setLastError(std::make_exception_ptr(WhisperServiceError(WhisperServiceError::Kind::initializationFailed)));
    m_isPreloading = false;
    resetIdleTimer();
}

void WhisperService::resetIdleTimer()
{
    m_idleTimer->start(idleTimeout, [this] { onIdleTimeout(); });
}

void WhisperService::cancelIdleTimer()
{
    m_idleTimer->stop();
}

void WhisperService::onIdleTimeout()
{
    // While the download probe answers true, the unload waits one more full period; with no probe
    // set, expiry unloads at once.
    if (m_hasActiveDownloads && m_hasActiveDownloads()) {
        resetIdleTimer();
        return;
    }
    unloadModel();
}

void WhisperService::unloadModel()
{
    // With no engine handle held there is nothing to release, and no notification is posted.
    if (!m_whisperBridge)
        return;
    m_whisperBridge.reset();
    m_currentModelPath.reset();
    m_notifications.post(QStringLiteral("WhisperModelUnloaded"));
}

QCoro::Task<TranscriptionResult> WhisperService::transcribe(QString audioFile, QString language, bool translate,
                                                            std::shared_ptr<const std::atomic<bool>> cancelled,
                                                            std::function<void(double)> progress)
{
    Q_UNUSED(language);
    Q_UNUSED(translate);
    // A token that is already set throws at once, before any state, timer or notification is
    // touched.
    if (cancelled && cancelled->load())
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::cancelled);
    cancelIdleTimer();
    const QPointer<WhisperService> self(this);
    // Waits for a preload in flight; otherwise, with no engine handle held, starts one and awaits
    // it.
    if (m_preloadTask) {
        const QFuture<void> running = *m_preloadTask;
        co_await running;
    } else if (!m_whisperBridge) {
        co_await preloadModel();
    }
    // The service went away while waiting, so this throws without touching members.
    if (!self)
        throw WhisperServiceError(WhisperServiceError::Kind::initializationFailed);

    // Checked after the wait because the preload may have cleared the selection when the file was
    // missing.
    if (!m_selectedModel) {
        const WhisperServiceError error(WhisperServiceError::Kind::modelNotFound);
        handleTranscriptionError(std::make_exception_ptr(error));
        throw error;
    }
    const WhisperModel model = *m_selectedModel;
    const std::optional<QString> path = modelPath(model);
    if (!path) {
        const WhisperServiceError error(WhisperServiceError::Kind::modelNotDownloaded);
        handleTranscriptionError(std::make_exception_ptr(error));
        throw error;
    }

    // Each run starts from progress 0 and clears the last error.
    setTranscribing(true);
    setTranscriptionProgress(0);
    setLastError(nullptr);
    m_notifications.post(QStringLiteral("whisperTranscriptionStarted"));

    // The recogniser reports on its own thread; a report of an earlier run, or one that comes
    // after this service is gone, is dropped.
    RecognitionControl control;
    control.cancelled = cancelled;
    control.progress = recognition::progressOnMainThread(
        [self, run = ++m_transcriptionRun, progress = std::move(progress)](double fraction) {
            if (!self || run != self->m_transcriptionRun || !self->m_isTranscribing || fraction <= self->m_transcriptionProgress)
                return;
            self->setTranscriptionProgress(fraction);
            if (progress)
                progress(fraction);
        });

    std::exception_ptr failure;
    std::optional<TranscriptionResult> result;
    if (model.architecture != UnifiedModelArchitecture::parakeet) {
        failure = std::make_exception_ptr(WhisperServiceError(WhisperServiceError::Kind::contextCreationFailed));
    } else {
        try {
            // The model is loaded on every run with the resolved path. A cancellation between the
            // load and the transcription is thrown by throwIfCancelled() and treated like one from
            // the recogniser.
            co_await m_parakeet.loadModel(*path);
            control.throwIfCancelled();
            result = co_await m_parakeet.transcribe(audioFile, model.name, control);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        throw WhisperServiceError(WhisperServiceError::Kind::initializationFailed);

    // A cancellation is neither stored as lastError nor announced as a failure.
    // finishTranscription(false) ends the busy state without moving progress to 1.
    if (failure && isCancellation(failure)) {
        qCInfo(lcRecognition) << "[WhisperService] Transcription cancelled";
        finishTranscription(false);
        std::rethrow_exception(failure);
    }
    if (failure) {
        qCWarning(lcRecognition).noquote() << "### [WhisperService] Transcription failed:" << errorText(failure);
        // The error is stored, the busy state is cleared at once and the failure is announced; the
        // queued finish then rearms the idle timer.
        handleTranscriptionError(failure);
        finishTranscription();
        std::rethrow_exception(failure);
    }
    // The result travels with the completion notice; the busy state and the final 1.0 follow in
    // the queued finish.
    m_notifications.post(QStringLiteral("whisperTranscriptionCompleted"), {},
                         {{QStringLiteral("result"), QVariant::fromValue(*result)}});
    finishTranscription();
    co_return *result;
}

// Serves early failures (no model, no file) as well as recogniser failures. Its
// setTranscribing(false) takes effect at once, unlike the queued one in finishTranscription().
void WhisperService::handleTranscriptionError(std::exception_ptr error)
{
    setLastError(error);
    setTranscribing(false);
    m_notifications.post(QStringLiteral("whisperTranscriptionFailed"), {}, {{QStringLiteral("error"), errorText(error)}});
}

void WhisperService::finishTranscription(bool completed)
{
    // Queued, so the caller has its result before the busy state ends.
    QMetaObject::invokeMethod(
        this,
        [this, completed] {
            setTranscribing(false);
            if (completed)
                setTranscriptionProgress(1.0);
            resetIdleTimer();
        },
        Qt::QueuedConnection);
}

void WhisperService::setSelectedModel(const std::optional<WhisperModel>& model)
{
    // Emits only on a real change, judged by WhisperModel's equality.
    if (m_selectedModel == model)
        return;
    m_selectedModel = model;
    emit selectedModelChanged();
}

void WhisperService::setTranscribing(bool transcribing)
{
    if (m_isTranscribing == transcribing)
        return;
    m_isTranscribing = transcribing;
    emit isTranscribingChanged();
}

void WhisperService::setTranscriptionProgress(double progress)
{
    // An exact comparison: only a different value emits.
    if (m_transcriptionProgress == progress)
        return;
    m_transcriptionProgress = progress;
    emit transcriptionProgressChanged();
}

void WhisperService::setLastError(std::exception_ptr error)
{
    // Two null errors count as unchanged. In every other case the error is stored and the signal
    // emitted, even when the same failure is set twice.
    if (!error && !m_lastError)
        return;
    m_lastError = std::move(error);
    emit lastErrorChanged();
}

#include "moc_WhisperService.cpp"
