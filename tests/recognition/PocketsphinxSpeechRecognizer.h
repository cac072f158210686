#pragma once

#include "recognition/engine/SpeechRecognizer.h"

#include <memory>
#include <mutex>

// A second SpeechRecognizer, over CMU PocketSphinx with its US English model, for tests that
// need real words from real recordings. Only tests use it; the application never does.
class PocketsphinxSpeechRecognizer final : public SpeechRecognizer {
public:
    // Debian's pocketsphinx-en-us model folder.
    static constexpr char defaultModelFolder[] = "/usr/share/pocketsphinx/model/en-us";

    PocketsphinxSpeechRecognizer();
    ~PocketsphinxSpeechRecognizer() override;

    // `modelFolder` holds en-us/ (acoustic model), en-us.lm.bin and cmudict-en-us.dict.
    void loadModels(const QString& modelFolder) override;
    bool isReady() const override;
    SpeechRecognitionResult transcribe(const QString& audioFile, SpeechAudioSource source) override;
    SpeechRecognitionResult transcribe(std::span<const float> samples, SpeechAudioSource source) override;
    void release() override;

private:
    struct Decoder;
    mutable std::mutex m_mutex;
    std::unique_ptr<Decoder> m_decoder;
};
