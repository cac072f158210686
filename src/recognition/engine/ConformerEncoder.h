#pragma once

#include "recognition/engine/ConformerLayer.h"
#include "recognition/engine/ConvSubsampling.h"
#include "recognition/engine/Matrix.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace parakeet {

class SafetensorsFile;
struct ParakeetConfig;

// The FastConformer encoder: subsampling, input scaling by √d_model when the checkpoint uses it,
// the sinusoids of the relative positions, and the Conformer layers. It runs on the valid frames
// of one utterance, so no padding mask is needed.
// The layers' projected positions depend only on the length: they are kept for the longest input
// of up to `longestKeptPositions` steps met so far (rounded up); longer inputs project them for
// each call, a layer at a time.
class ConformerEncoder {
public:
    // Sees the output of each stage: "subsampled" (before input scaling), then "layer.0", ...
    using StageObserver = std::function<void(const std::string& stage, const Matrix& output)>;

    ConformerEncoder(const ParakeetConfig& config, const SafetensorsFile& file);

    // [valid frames, features] -> [encoder frames, d_model]
    Matrix encode(const Matrix& features, const StageObserver& observer = {}) const;
    // The sinusoid table of the relative positions steps-1, ..., -(steps-1): [2·steps - 1, d]. A
    // position's row does not depend on `steps`.
    static Matrix relativePositions(int steps, int modelDimension);
    // Inputs up to this long (encoder frames, 30 s) share their layers' projected positions.
    static constexpr int longestKeptPositions = 375;
    // Encoder frames of `featureFrames` feature frames.
    int encodedLength(int featureFrames) const { return m_subsampling.outputLength(featureFrames); }
    const ConvSubsampling& subsampling() const { return m_subsampling; }
    // Feature frames per encoder frame.
    int subsamplingFactor() const { return m_subsamplingFactor; }

private:
    // Every layer's projected positions, for inputs of up to `steps` steps.
    struct ProjectedPositions {
        int steps = 0;
        std::vector<RelativePositionAttention::Positions> layers;
    };
    // Those kept for inputs of `steps` steps (made now if need be); null above longestKeptPositions.
    std::shared_ptr<const ProjectedPositions> keptPositions(int steps) const;

    int m_modelDimension;
    bool m_xscaling;
    int m_subsamplingFactor;
    ConvSubsampling m_subsampling;
    std::vector<ConformerLayer> m_layers;
    mutable std::mutex m_positionsMutex;
    mutable std::shared_ptr<const ProjectedPositions> m_keptPositions;
};

} // namespace parakeet
