#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/LinearLayer.h"
#include "recognition/engine/Matrix.h"

#include <vector>

namespace parakeet {

class SafetensorsFile;
struct ParakeetConfig;

// The encoder's front: a 3×3 stride-2 convolution (1 → C channels) and ReLU, then per further
// stage a depthwise 3×3 stride-2 convolution, a pointwise convolution and ReLU; the channels and
// remaining frequencies of each time step are flattened (channel-major) and projected to d_model.
// Time and frequency lengths become (L - 1) / 2 + 1 per stage. Running on the valid frames only
// equals the masked convolutions the model was trained with. The work runs in chunks of output
// frames, so its buffers stay small for long input; the result does not depend on the chunks.
class ConvSubsampling {
public:
    static constexpr int defaultChunkFrames = 32;

    ConvSubsampling(const ParakeetConfig& config, const SafetensorsFile& file);

    // [T, features] -> [outputLength(T), d_model]
    Matrix apply(const Matrix& features, int chunkFrames = defaultChunkFrames) const;
    int outputLength(int inputLength) const;
    static int halvedLength(int length) { return (length - 1) / 2 + 1; }

private:
    // All output frames of `rows` feature rows, as if nothing came before or after them.
    Matrix applyWhole(const float* features, int rows) const;

    struct Stage {
        FloatTensor depthwiseTaps; // [9, C]: the kernels of the depthwise convolution, tap-major
        FloatTensor depthwiseBias; // [C]
        LinearLayer pointwise; // C -> C
    };

    int m_channels;
    int m_featureCount;
    FloatTensor m_firstWeight; // [C, 1, 3, 3]
    FloatTensor m_firstBias; // [C]
    std::vector<Stage> m_stages;
    LinearLayer m_out;
};

} // namespace parakeet
