#pragma once

#include "recognition/engine/WeightPrecision.h"

#include <QString>

#include <vector>

namespace parakeet {

// The engine manifest of a model folder (config.json): the values of the preprocessor, the
// FastConformer encoder, the prediction and joint networks and the TDT decoding. Whether the
// encoder's layers carry biases and whether its input is scaled are properties of the
// checkpoint and are read, never assumed.
struct ParakeetConfig {
    static constexpr int supportedFormatVersion = 1;

    QString modelName;
    // `weight_dtype`: float32 keeps the checkpoint's float32 weights as the reference; bfloat16
    // or float16 keeps the large matrices in bfloat16.
    WeightPrecision precision = WeightPrecision::float32;
    // `int8_feed_forward` (true unless said otherwise, only with reduced weights): the large
    // matrices outside attention (the encoder's feed-forward and convolution modules, the
    // prediction network's LSTM and the joint output) in int8 instead of bfloat16.
    bool int8FeedForward = false;
    // The precision of those matrices: int8 where the configuration asks for it and the CPU
    // multiplies it quickly (AVX-512 VNNI), else the weights' own.
    WeightPrecision feedForwardPrecision() const;
    // `int8_attention` (true unless said otherwise, only with reduced weights): the projections of
    // the encoder's attention (queries, keys, values, output, positions) in int8 too, as above.
    bool int8Attention = false;
    WeightPrecision attentionPrecision() const;

    int sampleRate = 16000;
    int fftSize = 512;
    int windowSize = 400;
    int hopLength = 160;
    double preemphasis = 0.97;
    int featureCount = 128;
    double logZeroGuard = 5.960464477539063e-08; // 2^-24

    int modelDimension = 1024;
    int layerCount = 24;
    int headCount = 8;
    int feedForwardExpansion = 4;
    int convKernelSize = 9;
    int subsamplingFactor = 8;
    int subsamplingChannels = 256;
    bool xscaling = true;
    bool useBias = false;

    int predictionHidden = 640;
    int predictionLayers = 2;
    int jointHidden = 640;

    int vocabularySize = 8192;
    int blankId = 8192;
    std::vector<int> durations = {0, 1, 2, 3, 4};
    int maxSymbolsPerStep = 10;

    // Long audio is encoded in windows of `windowFrames` encoder frames, each seeing
    // `windowContextFrames` more on either side, so memory stays bounded whatever the length.
    // Audio that fits in one window is encoded whole.
    int windowFrames = 750; // 60 s
    int windowContextFrames = 125; // 10 s

    // Reads and checks config.json. Throws SpeechRecognizerError: modelFileMissing,
    // modelFileUnreadable, modelFileDamaged (not JSON) or unsupportedModel (a value this engine
    // does not run).
    static ParakeetConfig read(const QString& path);

    // Number of stride-2 stages of the subsampling (3 for a factor of 8).
    int subsamplingStages() const;
    // Seconds of audio per encoder frame (0.08 s).
    double frameSeconds() const;
    // Joint outputs: the token logits with blank, then the duration logits.
    int jointOutputCount() const { return vocabularySize + 1 + static_cast<int>(durations.size()); }
};

} // namespace parakeet
