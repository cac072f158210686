#pragma once

#include "recognition/engine/RecognitionControl.h"
#include "recognition/engine/SpeechAudioSource.h"
#include "recognition/engine/SpeechRecognitionResult.h"

#include <QString>

#include <span>

// The on-device speech recogniser. Every failure is thrown as a SpeechRecognizerError.
// Implementations are safe to call from any thread; transcriptions are meant for a worker thread.
class SpeechRecognizer {
public:
    // Audio is handed over as 16 kHz mono 32-bit float samples (see AudioConverter).
    static constexpr int sampleRate = 16000;
    // Shorter input is rejected with SpeechRecognizerError::Kind::audioTooShort.
    static constexpr int minimumSampleCount = sampleRate;

    virtual ~SpeechRecognizer();

    // Loads the models of a model folder. A failed load leaves the models loaded before in use.
    virtual void loadModels(const QString& modelFolder) = 0;
    virtual bool isReady() const = 0;
    // Reads and converts the file itself.
    virtual SpeechRecognitionResult transcribe(const QString& audioFile, SpeechAudioSource source) = 0;
    virtual SpeechRecognitionResult transcribe(std::span<const float> samples, SpeechAudioSource source) = 0;
    // The file's transcription under the caller's control: a cancel ends it with
    // SpeechRecognizerError::Kind::cancelled, and its progress is reported. This default checks
    // the cancel before and after a plain transcription and reports only its end.
    virtual SpeechRecognitionResult transcribeWithControl(const QString& audioFile, SpeechAudioSource source,
                                                          const RecognitionControl& control);
    virtual SpeechRecognitionResult transcribeWithControl(std::span<const float> samples, SpeechAudioSource source,
                                                          const RecognitionControl& control);
    // Frees the models; the recogniser is not ready until the next load.
    virtual void release() = 0;
};
