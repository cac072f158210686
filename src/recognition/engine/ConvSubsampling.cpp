#include "recognition/engine/ConvSubsampling.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/PackedWeights.h"
#include "recognition/engine/ParakeetConfig.h"
#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/WideMath.h"

#include <algorithm>
#include <string>

namespace parakeet {

namespace {

// A 3×3 convolution's kernels as the loops read them: [9, C], tap-major.
FloatTensor tapMajor(const FloatTensor& kernels, int channels)
{
    std::vector<float> taps(static_cast<std::size_t>(9) * channels);
    for (int channel = 0; channel < channels; ++channel) {
        for (int tap = 0; tap < 9; ++tap)
            taps[static_cast<std::size_t>(tap) * channels + channel] = kernels[static_cast<std::size_t>(channel) * 9 + tap];
    }
    return FloatTensor({9, channels}, std::move(taps));
}

// out[c] = relu(bias[c] + Σ taps[k][c]·inputs[k]) over the nine inputs of one position.
QV_WIDE_TARGET void firstPositionWide(const float* inputs, const float* taps, const float* bias, int c, float* out)
{
    __m512 x[9];
    for (int k = 0; k < 9; ++k)
        x[k] = _mm512_set1_ps(inputs[k]);
    for (int channel = 0; channel < c; channel += 16) {
        const __mmask16 mask = wide::firstLanes(c - channel);
        __m512 sum = _mm512_maskz_loadu_ps(mask, bias + channel);
        for (int k = 0; k < 9; ++k)
            sum = _mm512_fmadd_ps(_mm512_maskz_loadu_ps(mask, taps + static_cast<std::size_t>(k) * c + channel), x[k], sum);
        _mm512_mask_storeu_ps(out + channel, mask, wide::relu(sum));
    }
}

// out[c] = bias[c] + Σ taps[k][c]·in_k[c] over the taps of one position that lie inside the input.
QV_WIDE_TARGET void depthwisePositionWide(
    const float* const* inputs, const int* tapIndex, int count, const float* taps, const float* bias, int c, float* out)
{
    for (int channel = 0; channel < c; channel += 16) {
        const __mmask16 mask = wide::firstLanes(c - channel);
        __m512 sum = _mm512_maskz_loadu_ps(mask, bias + channel);
        for (int k = 0; k < count; ++k) {
            sum = _mm512_fmadd_ps(_mm512_maskz_loadu_ps(mask, taps + static_cast<std::size_t>(tapIndex[k]) * c + channel),
                _mm512_maskz_loadu_ps(mask, inputs[k] + channel), sum);
        }
        _mm512_mask_storeu_ps(out + channel, mask, sum);
    }
}

} // namespace

ConvSubsampling::ConvSubsampling(const ParakeetConfig& config, const SafetensorsFile& file)
    : m_channels(config.subsamplingChannels)
    , m_featureCount(config.featureCount)
{
    const std::string prefix = "encoder.pre_encode.";
    const int c = m_channels;
    m_firstTaps = tapMajor(file.tensor(prefix + "conv.0.weight", {c, 1, 3, 3}), c);
    m_firstBias = file.tensor(prefix + "conv.0.bias", {c});
    // The convolution sequence: 0 convolution, 1 ReLU, then per stage depthwise, pointwise, ReLU.
    for (int stage = 1; stage < config.subsamplingStages(); ++stage) {
        const std::string depthwise = prefix + "conv." + std::to_string(3 * stage - 1);
        const std::string pointwise = prefix + "conv." + std::to_string(3 * stage);
        m_stages.push_back(Stage{
            tapMajor(file.tensor(depthwise + ".weight", {c, 1, 3, 3}), c),
            file.tensor(depthwise + ".bias", {c}),
            LinearLayer::pointwiseConvolution(file, pointwise, c, c, LinearLayer::Bias::with, 2, config.precision),
        });
    }
    int frequencies = m_featureCount;
    for (int stage = 0; stage < config.subsamplingStages(); ++stage)
        frequencies = halvedLength(frequencies);
    m_out = LinearLayer(
        file, prefix + "out", c * frequencies, config.modelDimension, LinearLayer::Bias::with, config.precision);
}

int ConvSubsampling::outputLength(int inputLength) const
{
    int length = inputLength;
    for (std::size_t stage = 0; stage <= m_stages.size(); ++stage)
        length = halvedLength(length);
    return length;
}

Matrix ConvSubsampling::apply(const Matrix& features, int chunkFrames) const
{
    // Output frame t sees input frames factor·t - (factor - 1) ... factor·t + (factor - 1). A chunk
    // starts its input at a multiple of the factor, so its strides fall where the whole input's
    // do, one output frame early: that frame's input reaches before the chunk and is dropped.
    // Its last frame's input ends inside the chunk, so nothing is dropped at the end.
    const int factor = 1 << (m_stages.size() + 1);
    const int total = outputLength(features.rows());
    Matrix result(total, m_out.outputs());
    // The chunks run side by side on the compute threads: at most chunkFrames long, shorter when
    // that gives every thread two (so that a thread the system holds back leaves its second to
    // the others), but not so short that the dropped frames add up.
    const std::shared_ptr<ComputePool> pool = ComputeThreads::pool();
    const int perChunk = (total + 2 * pool->threadCount() - 1) / (2 * pool->threadCount());
    const int frames = std::min(chunkFrames, std::max(8, perChunk));
    const int chunks = (total + frames - 1) / frames;
    pool->parallelFor(chunks, [&](int firstChunk, int endChunk) {
        for (int chunk = firstChunk; chunk < endChunk; ++chunk) {
            const int first = chunk * frames;
            const int end = std::min(total, first + frames);
            const int lead = first > 0 ? 1 : 0;
            const int inputFirst = (first - lead) * factor;
            const int inputEnd = std::min(features.rows(), end * factor);
            const Matrix part = applyWhole(features.row(inputFirst), inputEnd - inputFirst);
            std::copy_n(part.row(lead), static_cast<std::size_t>(end - first) * result.cols(), result.row(first));
        }
    });
    return result;
}

Matrix ConvSubsampling::applyWhole(const float* features, int rows) const
{
    const int c = m_channels;
    const int steps = halvedLength(rows);
    const int frequencies = halvedLength(m_featureCount);
    Grid grid(steps, frequencies, c, m_stages.empty());
    if (m_stages.empty()) {
        firstConvolution(features, rows, 0, steps, grid);
    } else {
        // The first convolution's grid, the largest of all, is never held whole: it is made a few
        // time steps at a time, as the first depthwise convolution reads them.
        const Stage& first = m_stages.front();
        Grid reduced(halvedLength(steps), halvedLength(frequencies), c);
        constexpr int block = 4; // depthwise output steps per strip
        Grid strip(2 * block + 1, frequencies, c);
        for (int t = 0; t < reduced.steps; t += block) {
            const int end = std::min(reduced.steps, t + block);
            const int stripFirst = std::max(0, 2 * t - 1);
            strip.steps = std::min(steps, 2 * end) - stripFirst;
            firstConvolution(features, rows, stripFirst, stripFirst + strip.steps, strip);
            depthwise(first, strip, stripFirst, steps, t, end, reduced);
        }
        grid = pointwise(first, reduced);
        for (std::size_t index = 1; index < m_stages.size(); ++index) {
            const Stage& stage = m_stages[index];
            Grid next(halvedLength(grid.steps), halvedLength(grid.frequencies), c);
            depthwise(stage, grid, 0, grid.steps, 0, next.steps, next);
            grid = pointwise(stage, next);
        }
    }

    // Flatten each time step channel-major ([C, F]) and project it.
    Matrix flat(grid.steps, c * grid.frequencies);
    for (int t = 0; t < grid.steps; ++t) {
        float* row = flat.row(t);
        for (int f = 0; f < grid.frequencies; ++f) {
            const float* in = grid.at(t, f);
            for (int channel = 0; channel < c; ++channel)
                row[channel * grid.frequencies + f] = in[channel];
        }
    }
    return m_out.apply(flat);
}

void ConvSubsampling::firstConvolution(const float* features, int rows, int first, int end, Grid& out) const
{
    const int c = m_channels;
    const bool wide = PackedWeights::wideKernelAvailable();
    for (int t = first; t < end; ++t) {
        for (int f = 0; f < out.frequencies; ++f) {
            // The 3×3 neighbourhood, zero outside the input.
            float inputs[9] = {};
            for (int i = 0; i < 3; ++i) {
                const int ti = 2 * t + i - 1;
                if (ti < 0 || ti >= rows)
                    continue;
                for (int j = 0; j < 3; ++j) {
                    const int fj = 2 * f + j - 1;
                    if (fj >= 0 && fj < m_featureCount)
                        inputs[3 * i + j] = features[static_cast<std::size_t>(ti) * m_featureCount + fj];
                }
            }
            float* values = out.at(t - first, f);
            if (wide) {
                firstPositionWide(inputs, m_firstTaps.data(), m_firstBias.data(), c, values);
                continue;
            }
            std::copy_n(m_firstBias.data(), c, values);
            for (int k = 0; k < 9; ++k) {
                const float* taps = m_firstTaps.data() + static_cast<std::size_t>(k) * c;
                for (int channel = 0; channel < c; ++channel)
                    values[channel] += taps[channel] * inputs[k];
            }
            for (int channel = 0; channel < c; ++channel)
                values[channel] = activations::relu(values[channel]);
        }
    }
}

void ConvSubsampling::depthwise(
    const Stage& stage, const Grid& in, int inFirst, int inSteps, int first, int end, Grid& out) const
{
    const int c = m_channels;
    const bool wide = PackedWeights::wideKernelAvailable();
    for (int t = first; t < end; ++t) {
        for (int f = 0; f < out.frequencies; ++f) {
            // The taps that fall inside the input, in order.
            const float* inputs[9];
            int tapIndex[9];
            int count = 0;
            for (int i = 0; i < 3; ++i) {
                const int ti = 2 * t + i - 1;
                if (ti < 0 || ti >= inSteps)
                    continue;
                for (int j = 0; j < 3; ++j) {
                    const int fj = 2 * f + j - 1;
                    if (fj < 0 || fj >= in.frequencies)
                        continue;
                    inputs[count] = in.at(ti - inFirst, fj);
                    tapIndex[count++] = 3 * i + j;
                }
            }
            float* values = out.at(t, f);
            if (wide) {
                depthwisePositionWide(
                    inputs, tapIndex, count, stage.depthwiseTaps.data(), stage.depthwiseBias.data(), c, values);
                continue;
            }
            std::copy_n(stage.depthwiseBias.data(), c, values);
            for (int k = 0; k < count; ++k) {
                const float* taps = stage.depthwiseTaps.data() + static_cast<std::size_t>(tapIndex[k]) * c;
                for (int channel = 0; channel < c; ++channel)
                    values[channel] += taps[channel] * inputs[k][channel];
            }
        }
    }
}

ConvSubsampling::Grid ConvSubsampling::pointwise(const Stage& stage, const Grid& in) const
{
    Grid mixed(in.steps, in.frequencies, m_channels);
    stage.pointwise.apply(
        in.values.get(), in.positions(), mixed.values.get(), LinearLayer::Output{LinearLayer::Activation::relu});
    return mixed;
}

} // namespace parakeet
