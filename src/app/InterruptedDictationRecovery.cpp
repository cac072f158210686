/*
 * Transcribes recordings left by dictations that did not finish into the history, one after
 * another, without pasting them. start() waits until the recogniser has a selected model, then
 * run() preloads it and hands each file to the transcriber. A file is deleted and reported through
 * recovered() only once the history holds it; otherwise it stays pending for a later start.
 * finished() follows the pass, even when nothing was pending.
 */
#include "app/InterruptedDictationRecovery.h"

#include "app/DictationLog.h"
#include "capture/AudioRecordingSettings.h"
#include "capture/RecordingsFolder.h"
#include "platform/AppLog.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/RecordingTranscriber.h"
#include "recognition/WhisperService.h"
#include "recognition/WhisperServiceError.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <optional>

namespace {

constexpr const char* kFunction = "recoverInterruptedDictations()";

void log(const QString& message)
{
    AppLog::write(lcDictation(), kFunction, message);
}

// Whether a failure is the missing model's, which a later start may not have.
bool isModelMissing(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const WhisperServiceError& error) {
        // These three kinds count as model-side; any other error, of any type, gives false, so
        // that recording gets saved with an empty text.
        return error.kind() == WhisperServiceError::Kind::modelNotFound || error.kind() == WhisperServiceError::Kind::modelNotDownloaded
            || error.kind() == WhisperServiceError::Kind::initializationFailed;
    } catch (...) {
    }
    return false;
}

QString describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const WhisperServiceError& error) {
        // Prefers the error's own message and falls back to its kind's description when the
        // message is empty; an exception of no known type becomes "unknown error".
        return error.message().isEmpty() ? error.errorDescription() : error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace

InterruptedDictationRecovery::InterruptedDictationRecovery(WhisperService& recogniser, RecordingTranscriber& transcriber,
                                                           LocalTranscriptionCoordinator& history, QStringList recordings, QObject* parent)
    : QObject(parent)
    , m_recogniser(recogniser)
    , m_transcriber(transcriber)
    , m_history(history)
    , m_pending(std::move(recordings))
{
}

void InterruptedDictationRecovery::start()
{
    if (m_started)
        return;
    // With nothing pending, finished() is sent at once, synchronously, and no model is needed.
    if (m_pending.isEmpty()) {
        m_started = true;
        emit finished();
        return;
    }
    if (!m_recogniser.selectedModel()) {
        // The remembered model is restored a moment after start, or chosen later by the user.
        connect(&m_recogniser, &WhisperService::selectedModelChanged, this, &InterruptedDictationRecovery::start, Qt::UniqueConnection);
        return;
    }
    disconnect(&m_recogniser, &WhisperService::selectedModelChanged, this, nullptr);
    m_started = true;
    log(QStringLiteral("%1 interrupted dictation(s) found; transcribing them into the history once the model is loaded").arg(m_pending.size()));
    run();
}

QCoro::Task<> InterruptedDictationRecovery::run()
{
    // The object may be destroyed while a step is suspended, so each resumption checks this
    // guarded pointer before touching members.
    const QPointer<InterruptedDictationRecovery> self(this);
    co_await m_recogniser.preloadModel();
    if (!self)
        co_return;

    // Iterates over a copy because recovered files are removed from m_pending inside the loop.
    const QStringList recordings = m_pending;
    for (const QString& recording : recordings) {
        const QString name = QFileInfo(recording).fileName();
        // The estimated length, used when the transcriber gives none: for example, 48000 frames at
        // a rate of 16000 give 3.0 s.
        const double seconds = double(RecordingsFolder::audioFrameCount(recording)) / AudioRecordingSettings::dictation().sampleRate;
        RecordingTranscriber::Request request;
        request.audioFile = recording;
        const RecordingTranscriber::Outcome outcome = co_await m_transcriber.transcribe(std::move(request));
        if (!self)
            co_return;
        QString text;
        double duration = seconds;
        bool saved = outcome.status == RecordingTranscriber::Outcome::Status::saved;
        if (saved) {
            text = outcome.result.text;
            duration = outcome.result.duration > 0 ? outcome.result.duration : seconds;
        } else if (outcome.status == RecordingTranscriber::Outcome::Status::notSaved) {
            log(QStringLiteral("Interrupted dictation %1 kept for a later start: the history could not save it (%2)")
                    .arg(name, describe(outcome.error)));
        } else if (outcome.error && isModelMissing(outcome.error)) {
            log(QStringLiteral("Interrupted dictation %1 kept for a later start: %2").arg(name, describe(outcome.error)));
            continue;
        } else if (outcome.error) {
            log(QStringLiteral("Interrupted dictation %1 could not be transcribed (%2); saving its audio with an empty text")
                    .arg(name, describe(outcome.error)));
            try {
                co_await m_history.saveTranscription(text, recording, false, duration);
                saved = true;
            } catch (...) {
                log(QStringLiteral("Interrupted dictation %1 kept for a later start: the history could not save it (%2)")
                        .arg(name, describe(std::current_exception())));
            }
        }
        if (!self)
            co_return;
        if (!saved)
            continue;
        // The file is deleted only after the history holds it, so an interruption before this
        // point leaves it for the next start.
        QFile::remove(recording);
        m_pending.removeAll(recording);
        log(QStringLiteral("Recovered interrupted dictation %1 (%2 s, %3 characters): saved to the history with its audio, not pasted")
                .arg(name, QString::number(duration, 'f', 1))
                .arg(text.size()));
        emit recovered(recording);
    }
    emit finished();
}

#include "moc_InterruptedDictationRecovery.cpp"
