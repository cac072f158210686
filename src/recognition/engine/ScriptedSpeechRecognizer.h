#pragma once

#include "recognition/engine/SpeechRecognizer.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <deque>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

// A SpeechRecognizer for the tests of its callers: it records every call and answers
// transcriptions with the results and errors queued for them, in order. Like the real one it is
// ready after a successful load and until release, and refuses to transcribe when it is not.
class ScriptedSpeechRecognizer final : public SpeechRecognizer {
public:
    struct Call {
        enum class Kind { loadModels, transcribeFile, transcribeSamples, release };
        Kind kind;
        QString argument; // the folder or file
        std::size_t sampleCount = 0;
        SpeechAudioSource source = SpeechAudioSource::system;
    };

    void enqueueResult(const SpeechRecognitionResult& result);
    void enqueueError(const SpeechRecognizerError& error);
    // Loads fail with `error` from now on; std::nullopt lets them succeed again.
    void setLoadError(const std::optional<SpeechRecognizerError>& error);
    // Answers `isReady` with `ready` whatever was loaded; std::nullopt restores the default.
    void setReadyOverride(std::optional<bool> ready);

    std::vector<Call> calls() const;
    QString loadedFolder() const;

    void loadModels(const QString& modelFolder) override;
    bool isReady() const override;
    // A transcription with nothing queued is a fault of the test: std::logic_error.
    SpeechRecognitionResult transcribe(const QString& audioFile, SpeechAudioSource source) override;
    SpeechRecognitionResult transcribe(std::span<const float> samples, SpeechAudioSource source) override;
    void release() override;

private:
    SpeechRecognitionResult nextOutcome(Call call);
    bool readyLocked() const;

    mutable std::mutex m_mutex;
    std::deque<std::variant<SpeechRecognitionResult, SpeechRecognizerError>> m_outcomes;
    std::optional<SpeechRecognizerError> m_loadError;
    std::optional<bool> m_readyOverride;
    std::optional<QString> m_loadedFolder;
    std::vector<Call> m_calls;
};
