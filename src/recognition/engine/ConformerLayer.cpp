/*
 * Builds one Conformer block from checkpoint tensors and runs it on one utterance's rows in place.
 * The constructor loads the norms, linear layers and attention, reorders the depthwise kernels
 * tap-major, and folds batch norm and the depthwise bias into one scale and shift per channel.
 * apply runs the stages in a fixed order, and each stage's result is added back into x. Every
 * stage writes its scratch into the shared Workspace, which must be sized for at least x's rows.
 * The gating and depthwise loops split time steps over the compute pool and use AVX-512 kernels
 * when PackedWeights reports them available, or scalar loops otherwise.
 */
#include "recognition/engine/ConformerLayer.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetConfig.h"
#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/WideMath.h"

#include <algorithm>

#include <cmath>
#include <string>

namespace parakeet {

namespace {

std::string layerPrefix(int index)
{
    return "encoder.layers." + std::to_string(index) + ".";
}

// GLU of one row: out[c] = in[c] · sigmoid(in[c + d]).
QV_WIDE_TARGET void gateRowWide(const float* in, float* out, int d)
{
    // Each pass covers 16 channels, and the mask trims the last pass. For d = 1000, the pass at c
    // = 992 loads and stores only 8 lanes, so nothing past the row is touched.
    for (int c = 0; c < d; c += 16) {
        const __mmask16 mask = wide::firstLanes(d - c);
        const __m512 gate = wide::sigmoid(_mm512_maskz_loadu_ps(mask, in + c + d));
        _mm512_mask_storeu_ps(out + c, mask, _mm512_mul_ps(_mm512_maskz_loadu_ps(mask, in + c), gate));
    }
}

// The depthwise convolution of output step t, then the folded batch norm and SiLU.
QV_WIDE_TARGET void convolveRowWide(const float* gated, int t, int steps, int d, int kernelSize, const float* taps,
    const float* scale, const float* shift, float* out)
{
    // The tap range is clipped so that the source step t + tap - half stays inside [0, steps).
    // With kernel 9 (half 4) and t = 1, firstTap is 3 and the first source is step 0. With steps =
    // 10 and t = 8, endTap is 6 and the last source is step 9.
    const int half = (kernelSize - 1) / 2;
    const int firstTap = std::max(0, half - t);
    const int endTap = std::min(kernelSize, steps - t + half);
    for (int c = 0; c < d; c += 16) {
        const __mmask16 mask = wide::firstLanes(d - c);
        __m512 sum = _mm512_setzero_ps();
        for (int tap = firstTap; tap < endTap; ++tap) {
            const float* in = gated + static_cast<std::size_t>(t + tap - half) * d + c;
            sum = _mm512_fmadd_ps(_mm512_maskz_loadu_ps(mask, taps + static_cast<std::size_t>(tap) * d + c),
                _mm512_maskz_loadu_ps(mask, in), sum);
        }
        // This is the folded batch norm as one multiply-add, sum·scale + shift, before SiLU. It is
        // the same formula as the scalar path.
        const __m512 normalised = _mm512_fmadd_ps(
            sum, _mm512_maskz_loadu_ps(mask, scale + c), _mm512_maskz_loadu_ps(mask, shift + c));
        _mm512_mask_storeu_ps(out + c, mask, wide::silu(normalised));
    }
}

// The bias flag is shared by all of the block's linear and pointwise layers.
LinearLayer::Bias layerBias(const ParakeetConfig& config)
{
    return config.useBias ? LinearLayer::Bias::with : LinearLayer::Bias::without;
}

} // namespace

ConformerLayer::ConformerLayer(const ParakeetConfig& config, const SafetensorsFile& file, int index)
    : m_modelDimension(config.modelDimension)
    , m_kernelSize(config.convKernelSize)
    , m_firstFeedForward(loadFeedForward(config, file, layerPrefix(index), 1))
    , m_attentionNorm(file, layerPrefix(index) + "norm_self_att", config.modelDimension)
    , m_attention(file, layerPrefix(index) + "self_attn", config.modelDimension, config.headCount, layerBias(config),
          config.attentionPrecision())
{
    const std::string prefix = layerPrefix(index);
    const int d = m_modelDimension;
    m_convolutionNorm = LayerNorm(file, prefix + "norm_conv", d);
    m_pointwiseIn = LinearLayer::pointwiseConvolution(
        file, prefix + "conv.pointwise_conv1", d, 2 * d, layerBias(config), 1, config.feedForwardPrecision());
    m_pointwiseOut = LinearLayer::pointwiseConvolution(
        file, prefix + "conv.pointwise_conv2", d, d, layerBias(config), 1, config.feedForwardPrecision());

    // The checkpoint stores the kernels as [d, 1, kernel], channel-major. They are transposed to
    // [kernel, d] so that each tap's weights lie contiguous and line up with a row of the gated
    // activations.
    const FloatTensor kernels = file.tensor(prefix + "conv.depthwise_conv.weight", {d, 1, m_kernelSize});
    m_depthwiseTaps.resize(static_cast<std::size_t>(m_kernelSize) * d);
    for (int c = 0; c < d; ++c) {
        for (int tap = 0; tap < m_kernelSize; ++tap)
            m_depthwiseTaps[static_cast<std::size_t>(tap) * d + c] = kernels[static_cast<std::size_t>(c) * m_kernelSize + tap];
    }
    FloatTensor depthwiseBias;
    if (config.useBias)
        depthwiseBias = file.tensor(prefix + "conv.depthwise_conv.bias", {d});
    const FloatTensor weight = file.tensor(prefix + "conv.batch_norm.weight", {d});
    const FloatTensor bias = file.tensor(prefix + "conv.batch_norm.bias", {d});
    const FloatTensor mean = file.tensor(prefix + "conv.batch_norm.running_mean", {d});
    const FloatTensor variance = file.tensor(prefix + "conv.batch_norm.running_var", {d});
    m_normScale.resize(d);
    m_normShift.resize(d);
    for (int c = 0; c < d; ++c) {
        // Batch norm of (y + b) is w·(y + b - mean)/√(var + ε) + β, which equals scale·y + β + (b
        // - mean)·scale. Here ε is 1e-5, and the folding is done in double before storing floats.
        const double scale = weight[c] / std::sqrt(static_cast<double>(variance[c]) + 1e-5);
        // Without a depthwise bias the offset is zero, so the shift is just β - mean·scale.
        const double offset = depthwiseBias.isEmpty() ? 0.0 : depthwiseBias[c];
        m_normScale[c] = static_cast<float>(scale);
        m_normShift[c] = static_cast<float>(bias[c] + (offset - mean[c]) * scale);
    }

    m_secondFeedForward = loadFeedForward(config, file, prefix, 2);
    m_outNorm = LayerNorm(file, prefix + "norm_out", d);
}

ConformerLayer::FeedForward ConformerLayer::loadFeedForward(
    const ParakeetConfig& config, const SafetensorsFile& file, const std::string& prefix, int number)
{
    const int d = config.modelDimension;
    const int hidden = d * config.feedForwardExpansion;
    const std::string name = prefix + "feed_forward" + std::to_string(number);
    return FeedForward{
        LayerNorm(file, prefix + "norm_feed_forward" + std::to_string(number), d),
        LinearLayer(file, name + ".linear1", d, hidden, layerBias(config), config.feedForwardPrecision()),
        LinearLayer(file, name + ".linear2", hidden, d, layerBias(config), config.feedForwardPrecision()),
    };
}

ConformerLayer::Workspace::Workspace(int steps, int modelDimension, int hiddenSize)
    : normed(steps, modelDimension)
    , hidden(steps, hiddenSize)
    , doubled(steps, 2 * modelDimension)
    , gated(steps, modelDimension)
    , convolved(steps, modelDimension)
{
}

// This is the half-step feed-forward. The norm goes into normed, the expand layer applies SiLU
// into hidden, and the contract layer writes into x with factor 0.5; by the class comment, that
// result is added to the residual.
void ConformerLayer::addFeedForward(const FeedForward& block, Matrix& x, Workspace& workspace)
{
    const int steps = x.rows();
    block.norm.apply(x, workspace.normed);
    block.expand.apply(workspace.normed.data(), steps, workspace.hidden.data(),
        LinearLayer::Output{LinearLayer::Activation::silu, 1.0f, false});
    block.contract.apply(workspace.hidden.data(), steps, x.data(),
        LinearLayer::Output{LinearLayer::Activation::none, 0.5f, true});
}

void ConformerLayer::addConvolution(Matrix& x, Workspace& workspace) const
{
    const int steps = x.rows();
    const int d = m_modelDimension;
    // normed is reused here, so nothing may still read the previous stage's normed values.
    m_convolutionNorm.apply(x, workspace.normed);
    m_pointwiseIn.apply(workspace.normed.data(), steps, workspace.doubled.data());
    const std::shared_ptr<ComputePool> pool = ComputeThreads::pool();
    // The kernel choice is made once per call, so every row of both loops takes the same path.
    const bool wide = PackedWeights::wideKernelAvailable();
    pool->parallelFor(steps, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            if (wide) {
                gateRowWide(workspace.doubled.row(t), workspace.gated.row(t), d);
                continue;
            }
            // This scalar GLU computes the same thing as gateRowWide: the first d values of a row
            // times the sigmoid of the second d.
            const float* in = workspace.doubled.row(t);
            float* out = workspace.gated.row(t);
            for (int c = 0; c < d; ++c)
                out[c] = in[c] * activations::sigmoid(in[c + d]);
        }
    }, 4);

    // Depthwise convolution along time with zero padding; steps past the end are the padding.
    const int half = (m_kernelSize - 1) / 2;
    // This loop only starts after the gating loop has finished every row, because each output step
    // reads neighbouring rows of gated.
    pool->parallelFor(steps, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            float* out = workspace.convolved.row(t);
            if (wide) {
                convolveRowWide(workspace.gated.data(), t, steps, d, m_kernelSize, m_depthwiseTaps.data(),
                    m_normScale.data(), m_normShift.data(), out);
                continue;
            }
            // The scalar path starts from zero and skips out-of-range sources, which matches the
            // wide path's clipped tap range.
            std::fill_n(out, d, 0.0f);
            for (int tap = 0; tap < m_kernelSize; ++tap) {
                const int source = t + tap - half;
                if (source < 0 || source >= steps)
                    continue;
                const float* in = workspace.gated.row(source);
                const float* taps = m_depthwiseTaps.data() + static_cast<std::size_t>(tap) * d;
                for (int c = 0; c < d; ++c)
                    out[c] += taps[c] * in[c];
            }
            for (int c = 0; c < d; ++c)
                out[c] = activations::silu(out[c] * m_normScale[c] + m_normShift[c]);
        }
    }, 4);
    // The output projection writes straight into x with factor 1.0, closing the convolution
    // module's residual.
    m_pointwiseOut.apply(workspace.convolved.data(), steps, x.data(),
        LinearLayer::Output{LinearLayer::Activation::none, 1.0f, true});
}

void ConformerLayer::apply(
    Matrix& x, const RelativePositionAttention::Positions& positions, Workspace& workspace) const
{
    // Each stage reads the x left by the one before it. The stages share workspace buffers, so
    // they must run one after another in this order.
    addFeedForward(m_firstFeedForward, x, workspace);
    m_attentionNorm.apply(x, workspace.normed);
    m_attention.addTo(workspace.normed, positions, x, workspace.attention);
    addConvolution(x, workspace);
    addFeedForward(m_secondFeedForward, x, workspace);
    // The final norm takes x as both input and output.
    m_outNorm.apply(x, x);
}

} // namespace parakeet
