#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/LayerNorm.h"
#include "recognition/engine/LinearLayer.h"
#include "recognition/engine/Matrix.h"
#include "recognition/engine/RelativePositionAttention.h"

#include <vector>

namespace parakeet {

class SafetensorsFile;
struct ParakeetConfig;

// One Conformer block: ½·feed-forward, relative-position self-attention, the convolution module
// (pointwise to 2·d, GLU, depthwise convolution, batch norm with running statistics, SiLU,
// pointwise), ½·feed-forward, each on a layer-normalised input and added to the residual, then
// a final layer norm. Weights under `encoder.layers.<index>.`.
class ConformerLayer {
public:
    // The intermediate activations of a block, sized for one input length and shared by the
    // blocks of an encoder run, so that no step allocates.
    struct Workspace {
        Workspace(int steps, int modelDimension, int hiddenSize);

        Matrix normed; // [T, d]
        Matrix hidden; // [T, hidden]: the feed-forward's inner layer
        Matrix doubled; // [T, 2d]: before the GLU
        Matrix gated; // [T, d]
        Matrix convolved; // [T, d]
        RelativePositionAttention::Workspace attention;
    };

    ConformerLayer(const ParakeetConfig& config, const SafetensorsFile& file, int index);

    int hiddenSize() const { return m_firstFeedForward.expand.outputs(); }
    // The attention's projected positions for inputs of up to `steps` time steps: `table` is the
    // sinusoid table of the relative positions steps-1, ..., -(steps-1).
    RelativePositionAttention::Positions projectPositions(const Matrix& table) const
    {
        return m_attention.projectPositions(table);
    }
    // x [T, d] -> [T, d] in place; positions for at least T steps.
    void apply(Matrix& x, const RelativePositionAttention::Positions& positions, Workspace& workspace) const;

private:
    struct FeedForward {
        LayerNorm norm;
        LinearLayer expand;
        LinearLayer contract;
    };

    static FeedForward loadFeedForward(
        const ParakeetConfig& config, const SafetensorsFile& file, const std::string& prefix, int number);
    static void addFeedForward(const FeedForward& block, Matrix& x, Workspace& workspace);
    void addConvolution(Matrix& x, Workspace& workspace) const;

    int m_modelDimension;
    int m_kernelSize;
    FeedForward m_firstFeedForward;
    LayerNorm m_attentionNorm;
    RelativePositionAttention m_attention;
    LayerNorm m_convolutionNorm;
    LinearLayer m_pointwiseIn; // d -> 2d, before the GLU
    std::vector<float> m_depthwiseTaps; // [kernel, d], tap-major
    // Batch norm with running statistics and the depthwise bias folded into one scale and shift.
    std::vector<float> m_normScale;
    std::vector<float> m_normShift;
    LinearLayer m_pointwiseOut;
    FeedForward m_secondFeedForward;
    LayerNorm m_outNorm;
};

} // namespace parakeet
