#pragma once

#include "recognition/engine/ConformerLayer.h"
#include "recognition/engine/ConvSubsampling.h"
#include "recognition/engine/Matrix.h"

#include <functional>
#include <string>
#include <vector>

namespace parakeet {

class SafetensorsFile;
struct ParakeetConfig;

// The FastConformer encoder: subsampling, input scaling by √d_model when the checkpoint uses it,
// the sinusoids of the relative positions, and the Conformer layers. It runs on the valid frames
// of one utterance, so no padding mask is needed.
class ConformerEncoder {
public:
    // Sees the output of each stage: "subsampled" (before input scaling), then "layer.0", ...
    using StageObserver = std::function<void(const std::string& stage, const Matrix& output)>;

    ConformerEncoder(const ParakeetConfig& config, const SafetensorsFile& file);

    // [valid frames, features] -> [encoder frames, d_model]
    Matrix encode(const Matrix& features, const StageObserver& observer = {}) const;
    // The sinusoid table of the relative positions steps-1, ..., -(steps-1): [2·steps - 1, d].
    static Matrix relativePositions(int steps, int modelDimension);
    // Encoder frames of `featureFrames` feature frames.
    int encodedLength(int featureFrames) const { return m_subsampling.outputLength(featureFrames); }
    const ConvSubsampling& subsampling() const { return m_subsampling; }
    // Feature frames per encoder frame.
    int subsamplingFactor() const { return m_subsamplingFactor; }

private:
    int m_modelDimension;
    bool m_xscaling;
    int m_subsamplingFactor;
    ConvSubsampling m_subsampling;
    std::vector<ConformerLayer> m_layers;
};

} // namespace parakeet
