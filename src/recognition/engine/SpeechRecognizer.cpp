/*
 * Adds cancel and progress handling around the plain transcribe overloads for recognisers that do
 * not override it.
 */
#include "recognition/engine/SpeechRecognizer.h"

#include "recognition/engine/SpeechRecognizerError.h"

void RecognitionControl::throwIfCancelled() const
{
    if (isCancelled())
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::cancelled);
}

// Defined out of line so the virtual destructor has a single home.
SpeechRecognizer::~SpeechRecognizer() = default;

SpeechRecognitionResult SpeechRecognizer::transcribeWithControl(const QString& audioFile, SpeechAudioSource source,
                                                                const RecognitionControl& control)
{
    control.throwIfCancelled();
    // A cancel during this call is only seen once it returns; the result is then discarded with
    // `cancelled`.
    SpeechRecognitionResult result = transcribe(audioFile, source);
    control.throwIfCancelled();
    control.report(1.0);
    return result;
}

SpeechRecognitionResult SpeechRecognizer::transcribeWithControl(std::span<const float> samples, SpeechAudioSource source,
                                                                const RecognitionControl& control)
{
    control.throwIfCancelled();
    SpeechRecognitionResult result = transcribe(samples, source);
    control.throwIfCancelled();
    control.report(1.0);
    return result;
}
