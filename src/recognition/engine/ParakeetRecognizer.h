#pragma once

#include "recognition/engine/SpeechRecognizer.h"

#include <memory>
#include <mutex>

namespace parakeet {
class ParakeetModel;
class SampleStream;
}

// The SpeechRecognizer of Parakeet TDT models over our own engine, and the engine's one public
// header: everything behind it lives in namespace parakeet. A file is read as it is transcribed,
// never held whole, so its length does not matter to memory. Loading builds the new model beside
// the current one and swaps it in only when it is complete; a folder that another recogniser of
// the process holds already is shared with it (LoadedModels), and its weights go when the last
// recogniser holding them releases them. Transcriptions of one recogniser run one at a time, on
// `threadCount` threads; two recognisers sharing a model may transcribe at once, each with its own
// working state. A transcription that is running keeps the model it started with even if another
// is loaded or the models are released meanwhile.
class ParakeetRecognizer final : public SpeechRecognizer {
public:
    // `threadCount` below one takes ComputeThreads::defaultCount().
    explicit ParakeetRecognizer(int threadCount = 0);
    ~ParakeetRecognizer() override;

    int threadCount() const { return m_threadCount; }

    void loadModels(const QString& modelFolder) override;
    bool isReady() const override;
    SpeechRecognitionResult transcribe(const QString& audioFile, SpeechAudioSource source) override;
    SpeechRecognitionResult transcribe(std::span<const float> samples, SpeechAudioSource source) override;
    // Cancelled between the encoder's layers and between windows; progress after each window.
    SpeechRecognitionResult transcribeWithControl(const QString& audioFile, SpeechAudioSource source,
        const RecognitionControl& control) override;
    SpeechRecognitionResult transcribeWithControl(std::span<const float> samples, SpeechAudioSource source,
        const RecognitionControl& control) override;
    void release() override;
    // The loaded model, shared with every other recogniser that loaded the same folder; null
    // before a load and after release().
    std::shared_ptr<const parakeet::ParakeetModel> model() const;

private:
    std::shared_ptr<const parakeet::ParakeetModel> loadedModel() const;
    SpeechRecognitionResult run(const parakeet::ParakeetModel& model, parakeet::SampleStream& samples,
        const RecognitionControl& control = {});

    const int m_threadCount;
    mutable std::mutex m_modelMutex;
    std::shared_ptr<const parakeet::ParakeetModel> m_model;
    std::mutex m_runMutex;
};
