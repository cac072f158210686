#pragma once

#include "recognition/engine/ConformerEncoder.h"
#include "recognition/engine/JointNetwork.h"
#include "recognition/engine/MelFrontEnd.h"
#include "recognition/engine/ParakeetConfig.h"
#include "recognition/engine/RecognitionControl.h"
#include "recognition/engine/PredictionNetwork.h"
#include "recognition/engine/SpeechRecognitionResult.h"
#include "recognition/engine/TdtDecoder.h"
#include "recognition/engine/TokenVocabulary.h"

#include <QString>

#include <memory>
#include <span>

namespace parakeet {

class SafetensorsFile;
class SampleStream;

// A Parakeet TDT model loaded from its folder (config.json, model.safetensors,
// parakeet_vocab.json): front end, encoder, prediction and joint networks and the decoder.
// Immutable once loaded; one model can serve transcriptions on several threads.
class ParakeetModel {
public:
    struct StageTimings {
        double frontEndSeconds = 0.0;
        double encoderSeconds = 0.0;
        double decoderSeconds = 0.0;
    };

    static inline const QString configFileName = QStringLiteral("config.json");
    static inline const QString weightsFileName = QStringLiteral("model.safetensors");
    static inline const QString vocabularyFileName = QStringLiteral("parakeet_vocab.json");
    // The reduced weight matrices as the engine multiplies them (PackedWeightsFile), written by
    // the importer; optional.
    static inline const QString packedWeightsFileName = QStringLiteral("model.packed");
    // A transcription of more audio than this hands its freed working memory back to the system;
    // shorter ones leave it to the next transcription.
    static constexpr int keptBuffersSeconds = 30;

    // Reads the folder and every weight the network needs, with its shape checked; a checkpoint
    // holding weights that the manifest's network does not use is refused (unsupportedModel,
    // naming them). Reduced weight matrices are mapped from model.packed where it holds them as
    // this CPU wants them, and packed from the checkpoint otherwise. Runs on the compute threads.
    // Throws SpeechRecognizerError.
    static std::shared_ptr<const ParakeetModel> load(const QString& folder);
    // Writes the folder's model.packed for this CPU, from its checkpoint, holding only one matrix
    // at a time. False (and nothing written) for float32 weights, which are never packed. Throws
    // SpeechRecognizerError for a folder that does not load, std::runtime_error when the file
    // cannot be written.
    static bool writePackedWeights(const QString& folder);

    // How loading got the packed weight matrices: mapped as stored, or packed at load.
    struct LoadReport {
        int storedMatrices = 0;
        int packedMatrices = 0;
    };
    const LoadReport& loadReport() const { return m_loadReport; }
    ~ParakeetModel();
    ParakeetModel(const ParakeetModel&) = delete;
    ParakeetModel& operator=(const ParakeetModel&) = delete;

    // 16 kHz mono samples, at least one second of them, all finite; else a SpeechRecognizerError
    // (audioTooShort, invalidAudio). A model whose numbers stop being finite on the way is
    // nonFiniteActivations, naming where. `processingTime` is the time spent here.
    SpeechRecognitionResult transcribe(std::span<const float> samples, StageTimings* timings = nullptr) const;
    // The same from a stream, read twice (once for the statistics of the whole, once window by
    // window) and never held whole: memory stays bounded whatever the length. A stream that
    // ends earlier the second time is audioFileUnreadable. `control` may end the run early
    // (cancelled, looked at between the encoder's layers and between windows) and hears the
    // fraction of the windows done after each one.
    SpeechRecognitionResult transcribe(SampleStream& stream, StageTimings* timings = nullptr,
        const RecognitionControl& control = {}) const;

    // The stages one by one.
    const ParakeetConfig& config() const { return m_config; }
    const TokenVocabulary& vocabulary() const { return m_vocabulary; }
    const MelFrontEnd& frontEnd() const { return m_frontEnd; }
    const ConformerEncoder& encoder() const { return m_encoder; }
    const PredictionNetwork& prediction() const { return m_prediction; }
    const JointNetwork& joint() const { return m_joint; }
    const TdtDecoder& decoder() const { return m_decoder; }
    std::vector<TdtDecoder::Token> decode(const Matrix& encoded) const;

    // A stretch of encoder frames encoded together: frames first ... end-1 are kept, the
    // context on either side only informs them.
    struct Window {
        int first = 0;
        int end = 0;
        int contextFirst = 0;
        int contextEnd = 0;

        bool operator==(const Window&) const = default;
    };
    // The windows of an utterance of `encodedFrames` encoder frames: one when it fits in a
    // window, else windows of the manifest's length that cover every frame exactly once.
    std::vector<Window> windows(int encodedFrames) const;

private:
    ParakeetModel(ParakeetConfig config, TokenVocabulary vocabulary, std::shared_ptr<const SafetensorsFile> weights);
    static void refuseUnusedTensors(const SafetensorsFile& weights);

    ParakeetConfig m_config;
    LoadReport m_loadReport;
    TokenVocabulary m_vocabulary;
    std::shared_ptr<const SafetensorsFile> m_weights;
    MelFrontEnd m_frontEnd;
    ConformerEncoder m_encoder;
    PredictionNetwork m_prediction;
    JointNetwork m_joint;
    TdtDecoder m_decoder;
};

} // namespace parakeet
