#pragma once

#include "recognition/BackgroundWork.h"
#include "recognition/TranscriptionResult.h"
#include "recognition/engine/RecognitionControl.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class FFmpegService;
class LocalTranscriptionCoordinator;
class WhisperService;

// The one road from a recording to a saved transcription: the audio is recognised on the device
// by the recogniser front and the text saved to the history with its statistics. The dictation,
// the recovery of an interrupted one and the file import go through it; an import first has
// ffmpeg turn its file into a working WAV for the recogniser and an Ogg archive for the history.
//
// A caller may cancel: the ffmpeg process is killed, or the recogniser stops at its next step,
// and the answer is `cancelled`, with nothing saved. It may follow the recognition's progress.
// Everything here runs on the main thread; the heavy work is awaited in the services. The
// transcriber must outlive the runs it started.
class RecordingTranscriber {
public:
    // Set by the caller to end a run early.
    using Cancellation = std::shared_ptr<std::atomic<bool>>;
    // The fraction of the audio recognised, rising to 1, on the main thread.
    using Progress = std::function<void(double fraction)>;

    struct Request {
        // What the recogniser reads.
        QString audioFile;
        // The caller's choices, handed to the recogniser.
        QString language = QStringLiteral("auto");
        bool translate = false;
        // The code of the spoken language kept with the entry; empty: "en".
        QString historyLanguage;
        // The audio the entry points at; empty: `audioFile`.
        QString historyAudioFile;
        Cancellation cancelled;
        Progress progress;
        // Called once the recogniser answered, before the save.
        std::function<void()> recognised;
    };

    struct Outcome {
        enum class Status {
            // Recognised and saved to the history.
            saved,
            // Recognised, but the history refused the entry (`error`); the text is in `result`.
            notSaved,
            // The caller cancelled; nothing was saved.
            cancelled,
            // The recognition (or an import's conversion) failed with `error`; nothing was saved.
            failed,
        };
        Status status = Status::failed;
        TranscriptionResult result;
        std::exception_ptr error;
    };

    struct Import {
        QString sourceFile;
        // ~/.quillvoice/recordings: the archive goes there, the working WAV to its folder "temp".
        QString recordingsFolder;
        // The name of both files without their extensions; unique to the run.
        QString baseName;
        QString language;
        bool translate = false;
        Cancellation cancelled;
        Progress progress;
    };

    RecordingTranscriber(FFmpegService& ffmpeg, WhisperService& recogniser, LocalTranscriptionCoordinator& history);

    RecordingTranscriber(const RecordingTranscriber&) = delete;
    RecordingTranscriber& operator=(const RecordingTranscriber&) = delete;

    // Recognises the request's audio and saves the text to the history, unless the caller
    // cancelled meanwhile; a cancel that comes during the save is too late, and the entry stays.
    QCoro::Task<Outcome> transcribe(Request request);

    // An imported file: the working folders are made, ffmpeg writes the working WAV and the
    // archive, the WAV is transcribed and the text saved with the archive as its audio and the
    // import's language; then the WAV is removed. A run that is cancelled, fails or is not saved
    // leaves neither file behind (`notSaved` becomes `failed`). The errors are FFmpegError,
    // WhisperServiceError, the recogniser's and the history's, and std::runtime_error with the
    // text for the user when a folder cannot be made or the archive was deleted meanwhile.
    QCoro::Task<Outcome> importFile(Import import);

    // The recognition step alone, for work that reads its audio with a recogniser of its own (the
    // meeting's pass over its saved recordings, chunk by chunk) and saves in its own way: `work`
    // runs on a worker thread with a control that carries `cancelled` and hands its progress to
    // `progress` on the main thread, rising. A cancel answers std::nullopt; the work's failures
    // are thrown as they were.
    template<typename Result>
    static QCoro::Task<std::optional<Result>> recognise(std::function<Result(const RecognitionControl&)> work, Cancellation cancelled,
                                                       Progress progress)
    {
        RecognitionControl control{cancelled, recognition::progressOnMainThread(std::move(progress))};
        std::optional<Result> result;
        try {
            // (Named, not a temporary inside the co_await: g++ 12 destroys those twice.)
            QCoro::Task<Result> running = recognition::runInBackground([work = std::move(work), control] { return work(control); });
            result = co_await running;
        } catch (const SpeechRecognizerError& error) {
            if (error.kind() != SpeechRecognizerError::Kind::cancelled)
                throw;
        }
        if (!result || control.isCancelled())
            co_return std::nullopt;
        co_return result;
    }

private:
    // transcribe(); with `missingAudioFailure`, a history audio file gone by the save is that
    // failure instead of an entry pointing at nothing.
    QCoro::Task<Outcome> run(Request request, QString missingAudioFailure);

    FFmpegService& m_ffmpeg;
    WhisperService& m_recogniser;
    LocalTranscriptionCoordinator& m_history;
};
