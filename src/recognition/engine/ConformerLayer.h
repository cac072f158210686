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
    ConformerLayer(const ParakeetConfig& config, const SafetensorsFile& file, int index);

    // x [T, d] -> [T, d]; positions as for RelativePositionAttention.
    Matrix apply(const Matrix& x, const Matrix& positions) const;

private:
    struct FeedForward {
        LayerNorm norm;
        LinearLayer expand;
        LinearLayer contract;
    };

    static FeedForward loadFeedForward(
        const ParakeetConfig& config, const SafetensorsFile& file, const std::string& prefix, int number);
    static Matrix feedForward(const FeedForward& block, const Matrix& x);
    Matrix convolution(const Matrix& x) const;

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
