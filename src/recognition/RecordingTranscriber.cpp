/*
 * Runs a recording through the recogniser and then the history, and turns every exit into an
 * Outcome instead of an exception. Both transcribe and importFile go through run, which checks for
 * a cancel before and after recognition and saves only after both checks. importFile first has
 * ffmpeg produce a working WAV and an Ogg archive. Afterwards it removes whichever of those files
 * the outcome no longer needs.
 */
#include "recognition/RecordingTranscriber.h"

#include "recognition/FFmpegError.h"
#include "recognition/FFmpegService.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/RecognitionLog.h"
#include "recognition/WhisperService.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

using Outcome = RecordingTranscriber::Outcome;

bool isCancelled(const RecordingTranscriber::Cancellation& cancelled)
{
    return cancelled && cancelled->load();
}

// Rethrows the stored exception only to inspect its type. The cancelled kinds of
// SpeechRecognizerError and FFmpegError count as a cancel; every other exception counts as a plain
// failure.
bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SpeechRecognizerError& e) {
        return e.kind() == SpeechRecognizerError::Kind::cancelled;
    } catch (const FFmpegError& e) {
        return e.kind() == FFmpegError::Kind::cancelled;
    } catch (...) {
    }
    return false;
}

Outcome cancelledOutcome()
{
    return Outcome{Outcome::Status::cancelled, {}, nullptr};
}

// A failure whose text is meant for the user as it stands.
std::exception_ptr failureFor(const QString& text)
{
    return std::make_exception_ptr(std::runtime_error(text.toStdString()));
}

} // namespace

RecordingTranscriber::RecordingTranscriber(FFmpegService& ffmpeg, WhisperService& recogniser, LocalTranscriptionCoordinator& history)
    : m_ffmpeg(ffmpeg)
    , m_recogniser(recogniser)
    , m_history(history)
{
}

QCoro::Task<RecordingTranscriber::Outcome> RecordingTranscriber::transcribe(Request request)
{
    return run(std::move(request), {});
}

QCoro::Task<RecordingTranscriber::Outcome> RecordingTranscriber::run(Request request, QString missingAudioFailure)
{
    // A run that is already cancelled never reaches the recogniser.
    if (isCancelled(request.cancelled))
        co_return cancelledOutcome();

    Outcome outcome;
    try {
        outcome.result = co_await m_recogniser.transcribe(request.audioFile, request.language, request.translate, request.cancelled,
                                                          request.progress);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    // Either signal counts. The recogniser may answer normally although the flag was set while it
    // worked, and that result is dropped too.
    if ((outcome.error && isCancellation(outcome.error)) || isCancelled(request.cancelled)) {
        qCInfo(lcRecognition) << "[RecordingTranscriber] Cancelled before the save; nothing is kept";
        co_return cancelledOutcome();
    }
    if (outcome.error) {
        outcome.status = Outcome::Status::failed;
        co_return outcome;
    }
    // Called only after a recognition that succeeded and was not cancelled, so the caller can
    // react before the save is awaited.
    if (request.recognised)
        request.recognised();

    const QString historyAudio = request.historyAudioFile.isEmpty() ? request.audioFile : request.historyAudioFile;
    // Only importFile passes a failure text; a plain transcribe saves even when the audio file is
    // gone.
    if (!missingAudioFailure.isEmpty() && !QFileInfo::exists(historyAudio))
        co_return Outcome{Outcome::Status::failed, outcome.result, failureFor(missingAudioFailure)};
    try {
        co_await m_history.saveTranscription(outcome.result.text, historyAudio, false, outcome.result.duration, request.historyLanguage);
        outcome.status = Outcome::Status::saved;
    } catch (...) {
        outcome.error = std::current_exception();
        // The recognised text stays in result, so the caller can still show it.
        outcome.status = Outcome::Status::notSaved;
    }
    co_return outcome;
}

QCoro::Task<RecordingTranscriber::Outcome> RecordingTranscriber::importFile(Import import)
{
    const QString recordings = import.recordingsFolder;
    // For recordingsFolder "/r" and baseName "b", the WAV is "/r/temp/b.wav" and the archive is
    // "/r/b.ogg".
    const QString working = QDir(recordings).filePath(QStringLiteral("temp"));
    // Both names are unique to this run, so removing them never touches another run's files.
    const QString workingWAV = QDir(working).filePath(import.baseName + QStringLiteral(".wav"));
    const QString archiveOgg = QDir(recordings).filePath(import.baseName + QStringLiteral(".ogg"));
    // Removes both possible outputs; QFile::remove on a file that was never written just returns
    // false.
    const auto removeFiles = [&] {
        QFile::remove(workingWAV);
        QFile::remove(archiveOgg);
    };

    std::exception_ptr failure;
    FFmpegService::NormalizedFiles files;
    if (!QDir().mkpath(recordings) || !QDir().mkpath(working)) {
        failure = failureFor(QStringLiteral("Couldn't create the folder ") + working + QStringLiteral("."));
    } else {
        try {
            files = co_await m_ffmpeg.normalize(import.sourceFile, working, recordings, import.baseName, import.cancelled);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A cancel during the conversion, or one set by the time it ended, discards any half-written
    // files before returning.
    if ((failure && isCancellation(failure)) || isCancelled(import.cancelled)) {
        removeFiles();
        co_return cancelledOutcome();
    }
    if (failure) {
        removeFiles();
        co_return Outcome{Outcome::Status::failed, {}, failure};
    }

    Request request;
    // The recogniser reads the paths that ffmpeg reports, not the ones computed above.
    request.audioFile = files.workingWAV;
    request.language = import.language;
    request.translate = import.translate;
    request.historyLanguage = import.language;
    request.historyAudioFile = files.archiveOgg;
    request.cancelled = import.cancelled;
    request.progress = std::move(import.progress);
    // "Delete all audio" in the storage settings may take the archive while the recogniser works;
    // an entry pointing at nothing would be a failure reported as success.
    Outcome outcome = co_await run(std::move(request), QStringLiteral("The imported audio was deleted while it was being transcribed."));
    // On success only the working WAV is removed; the archive stays as the entry's audio.
    if (outcome.status == Outcome::Status::saved) {
        QFile::remove(files.workingWAV);
        co_return outcome;
    }
    removeFiles();
    // An import whose entry was not saved is reported as failed, because its files are already
    // gone.
    if (outcome.status == Outcome::Status::notSaved)
        outcome.status = Outcome::Status::failed;
    co_return outcome;
}
