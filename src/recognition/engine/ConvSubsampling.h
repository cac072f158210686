#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/LinearLayer.h"
#include "recognition/engine/Matrix.h"

#include <memory>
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
    // Channel-last activations: [time][frequency][channel], not cleared: every value is written
    // before it is read.
    struct Grid {
        int steps;
        int frequencies;
        int channels;
        std::unique_ptr<float[]> values;

        Grid(int t, int f, int c, bool allocate = true)
            : steps(t)
            , frequencies(f)
            , channels(c)
            , values(allocate ? new float[static_cast<std::size_t>(t) * f * c] : nullptr)
        {
        }
        int positions() const { return steps * frequencies; }
        float* at(int t, int f) { return values.get() + (static_cast<std::size_t>(t) * frequencies + f) * channels; }
        const float* at(int t, int f) const
        {
            return values.get() + (static_cast<std::size_t>(t) * frequencies + f) * channels;
        }
    };

    struct Stage {
        FloatTensor depthwiseTaps; // [9, C]: the kernels of the depthwise convolution, tap-major
        FloatTensor depthwiseBias; // [C]
        LinearLayer pointwise; // C -> C
    };

    // All output frames of `rows` feature rows, as if nothing came before or after them.
    Matrix applyWhole(const float* features, int rows) const;
    // Time steps first ... end-1 of the first convolution and its ReLU, into `out`'s first steps.
    void firstConvolution(const float* features, int rows, int first, int end, Grid& out) const;
    // Time steps first ... end-1 of a stage's depthwise convolution into `out`; `in` holds the
    // input's steps from inFirst on, of inSteps.
    void depthwise(const Stage& stage, const Grid& in, int inFirst, int inSteps, int first, int end, Grid& out) const;
    // The stage's pointwise convolution and ReLU.
    Grid pointwise(const Stage& stage, const Grid& in) const;

    int m_channels;
    int m_featureCount;
    FloatTensor m_firstTaps; // [9, C]: the kernels of the first convolution, tap-major
    FloatTensor m_firstBias; // [C]
    std::vector<Stage> m_stages;
    LinearLayer m_out;
};

} // namespace parakeet
