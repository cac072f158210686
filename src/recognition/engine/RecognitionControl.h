#pragma once

#include <atomic>
#include <functional>
#include <memory>

// What the caller of a running transcription may do: end it early, and hear how far it got.
struct RecognitionControl {
    // Once it reads true, the transcription ends at its next step (between the encoder's layers
    // and between the windows of long audio) with SpeechRecognizerError::Kind::cancelled. None:
    // the transcription runs to its end.
    std::shared_ptr<const std::atomic<bool>> cancelled;
    // The fraction of the audio transcribed, rising to 1, called on the transcribing thread after
    // each window of audio.
    std::function<void(double fraction)> progress;

    bool isCancelled() const { return cancelled && cancelled->load(); }
    // Throws SpeechRecognizerError(cancelled) once the caller cancelled.
    void throwIfCancelled() const;
    void report(double fraction) const
    {
        if (progress)
            progress(fraction);
    }
};
