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
// head's keys and values packed once per call) and the softmax uses AVX-512 where the CPU has
// it; float32 weights keep float32 products throughout.
// The projected positions do not depend on the input: they are projected once for a table of
// `steps` positions and serve every input of up to `steps` time steps, since the table of a
// shorter input is the middle of a longer one.
class RelativePositionAttention {
public:
    // The projections of one input, kept from call to call.
    struct Workspace {
        Matrix projected; // [T, 3d]: queries, keys and values side by side
        Matrix context;
        std::vector<PackedWeights> keys; // per head, with reduced weights
        std::vector<PackedWeights> values; // per head, transposed
    };

    // The sinusoids of the relative positions steps-1, ..., -(steps-1), projected.
    struct Positions {
        int steps = 0;
        Matrix projected; // [2·steps - 1, d], with float32 weights
        std::vector<PackedWeights> heads; // per head [2·steps - 1, d_k], with reduced weights
    };

    RelativePositionAttention(const SafetensorsFile& file, const std::string& prefix, int modelDimension, int heads,
        LinearLayer::Bias bias, WeightPrecision precision);

    // `table` [2·steps - 1, d]: the sinusoids of the relative positions steps-1, ..., -(steps-1).
    Positions projectPositions(const Matrix& table) const;
    // x [T, d]; positions for at least T steps.
    Matrix apply(const Matrix& x, const Positions& positions) const;
    // Adds the attention output to `residual` [T, d].
    void addTo(const Matrix& x, const Positions& positions, Matrix& residual, Workspace& workspace) const;

private:
    // `positions` row `skip` is the relative position T-1 of this input.
    void attendHead(int head, const Workspace& workspace, const Matrix& positions, int skip, Matrix& context) const;
    void attendBlockReduced(int head, int first, int rows, const Workspace& workspace, const PackedWeights& positions,
        int skip, Matrix& context) const;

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
