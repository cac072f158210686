#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/LinearLayer.h"
#include "recognition/engine/Matrix.h"
#include "recognition/engine/PackedWeights.h"
#include "recognition/engine/WeightPrecision.h"

#include <string>
#include <vector>

namespace parakeet {

class SafetensorsFile;

// Multi-head self-attention with relative positions (Transformer-XL style, as in the Conformer):
// score(i, j) = ((q_i + u)·k_j + (q_i + v)·p_{i-j}) / √d_k per head, where p is the projected
// sinusoid of the relative position i - j. Heads run in parallel on the compute threads; query
// rows are processed in blocks, so memory grows with T·block instead of T². With reduced weights
// the scores and the weighted values are bfloat16 products on the engine's own kernel (each
// head's keys, values and positions packed once per call) and the softmax
// uses AVX-512 where the CPU has it; float32 weights keep float32 products throughout.
class RelativePositionAttention {
public:
    // The projections of one input, kept from call to call.
    struct Workspace {
        Matrix projected; // [T, 3d]: queries, keys and values side by side
        Matrix position;
        Matrix context;
        std::vector<PackedWeights> keys; // per head, with reduced weights
        std::vector<PackedWeights> values; // per head, transposed
        std::vector<PackedWeights> positions; // per head
    };

    RelativePositionAttention(const SafetensorsFile& file, const std::string& prefix, int modelDimension, int heads,
        LinearLayer::Bias bias, WeightPrecision precision);

    // x [T, d]; positions [2T - 1, d]: the sinusoids of the relative positions T-1, ..., -(T-1).
    Matrix apply(const Matrix& x, const Matrix& positions) const;
    // Adds the attention output to `residual` [T, d].
    void addTo(const Matrix& x, const Matrix& positions, Matrix& residual, Workspace& workspace) const;

private:
    void attendHead(int head, const Workspace& workspace, Matrix& context) const;
    void attendBlockReduced(int head, int first, int rows, const Workspace& workspace, Matrix& context) const;

    int m_modelDimension;
    int m_heads;
    int m_headSize;
    bool m_reduced;
    LinearLayer m_queryKeyValue; // one product for the three
    LinearLayer m_out;
    LinearLayer m_position;
    FloatTensor m_contentBias; // u, [heads, d_k]
    FloatTensor m_positionBias; // v, [heads, d_k]
};

} // namespace parakeet
