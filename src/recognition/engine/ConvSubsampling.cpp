#include "recognition/engine/ConvSubsampling.h"

#include "recognition/engine/Activations.h"
#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetConfig.h"
#include "recognition/engine/SafetensorsFile.h"

#include <cblas.h>

#include <algorithm>
#include <string>

namespace parakeet {

namespace {

// Channel-last activations: [time][frequency][channel].
struct Grid {
    int steps;
    int frequencies;
    int channels;
    std::vector<float> values;

    Grid(int t, int f, int c)
        : steps(t)
        , frequencies(f)
        , channels(c)
        , values(static_cast<std::size_t>(t) * f * c, 0.0f)
    {
    }
    int positions() const { return steps * frequencies; }
    float* at(int t, int f) { return values.data() + (static_cast<std::size_t>(t) * frequencies + f) * channels; }
    const float* at(int t, int f) const
    {
        return values.data() + (static_cast<std::size_t>(t) * frequencies + f) * channels;
    }
};

void applyRelu(Grid& grid)
{
    for (float& value : grid.values)
        value = activations::relu(value);
}

} // namespace

ConvSubsampling::ConvSubsampling(const ParakeetConfig& config, const SafetensorsFile& file)
    : m_channels(config.subsamplingChannels)
    , m_featureCount(config.featureCount)
{
    const std::string prefix = "encoder.pre_encode.";
    const int c = m_channels;
    m_firstWeight = file.tensor(prefix + "conv.0.weight", {c, 1, 3, 3});
    m_firstBias = file.tensor(prefix + "conv.0.bias", {c});
    // The convolution sequence: 0 convolution, 1 ReLU, then per stage depthwise, pointwise, ReLU.
    for (int stage = 1; stage < config.subsamplingStages(); ++stage) {
        const std::string depthwise = prefix + "conv." + std::to_string(3 * stage - 1);
        const std::string pointwise = prefix + "conv." + std::to_string(3 * stage);
        const FloatTensor kernels = file.tensor(depthwise + ".weight", {c, 1, 3, 3});
        std::vector<float> taps(static_cast<std::size_t>(9) * c);
        for (int channel = 0; channel < c; ++channel) {
            for (int tap = 0; tap < 9; ++tap)
                taps[static_cast<std::size_t>(tap) * c + channel] = kernels[static_cast<std::size_t>(channel) * 9 + tap];
        }
        m_stages.push_back(Stage{
            FloatTensor({9, c}, std::move(taps)),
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
    // that gives every thread one, but not so short that the dropped frames add up.
    const std::shared_ptr<ComputePool> pool = ComputeThreads::pool();
    const int frames = std::min(chunkFrames, std::max(8, (total + pool->threadCount() - 1) / pool->threadCount()));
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

    // First convolution as one product: the 3×3 neighbourhoods of all output positions ([P, 9])
    // times the kernels ([C, 9]ᵀ).
    Grid grid(halvedLength(rows), halvedLength(m_featureCount), c);
    {
        std::vector<float> patches(static_cast<std::size_t>(grid.positions()) * 9, 0.0f);
        for (int t = 0; t < grid.steps; ++t) {
            for (int f = 0; f < grid.frequencies; ++f) {
                float* patch = patches.data() + (static_cast<std::size_t>(t) * grid.frequencies + f) * 9;
                for (int i = 0; i < 3; ++i) {
                    const int ti = 2 * t + i - 1;
                    if (ti < 0 || ti >= rows)
                        continue;
                    for (int j = 0; j < 3; ++j) {
                        const int fj = 2 * f + j - 1;
                        if (fj >= 0 && fj < m_featureCount)
                            patch[3 * i + j] = features[static_cast<std::size_t>(ti) * m_featureCount + fj];
                    }
                }
            }
        }
        for (int p = 0; p < grid.positions(); ++p)
            std::copy_n(m_firstBias.data(), c, grid.values.data() + static_cast<std::size_t>(p) * c);
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, grid.positions(), c, 9, 1.0f, patches.data(), 9,
            m_firstWeight.data(), 9, 1.0f, grid.values.data(), c);
        applyRelu(grid);
    }

    for (const Stage& stage : m_stages) {
        Grid reduced(halvedLength(grid.steps), halvedLength(grid.frequencies), c);
        for (int t = 0; t < reduced.steps; ++t) {
            for (int f = 0; f < reduced.frequencies; ++f) {
                float* out = reduced.at(t, f);
                std::copy_n(stage.depthwiseBias.data(), c, out);
                for (int i = 0; i < 3; ++i) {
                    const int ti = 2 * t + i - 1;
                    if (ti < 0 || ti >= grid.steps)
                        continue;
                    for (int j = 0; j < 3; ++j) {
                        const int fj = 2 * f + j - 1;
                        if (fj < 0 || fj >= grid.frequencies)
                            continue;
                        const float* in = grid.at(ti, fj);
                        const float* taps = stage.depthwiseTaps.data() + static_cast<std::size_t>(3 * i + j) * c;
                        for (int channel = 0; channel < c; ++channel)
                            out[channel] += taps[channel] * in[channel];
                    }
                }
            }
        }
        Grid mixed(reduced.steps, reduced.frequencies, c);
        stage.pointwise.apply(reduced.values.data(), reduced.positions(), mixed.values.data());
        applyRelu(mixed);
        grid = std::move(mixed);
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

} // namespace parakeet
