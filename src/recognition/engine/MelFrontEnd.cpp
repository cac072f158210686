/*
 * Turns audio samples into normalised log-mel features. Each frame is pre-emphasised, windowed,
 * transformed by an FFTW real FFT and reduced to power. It is then projected through the
 * checkpoint's filterbank and logged, and each feature is shifted and scaled by a per-feature mean
 * and deviation. Those statistics come from a whole sample span or from a SampleStream read window
 * by window, accumulated block by block in Sums, and must exist before compute can normalise. One
 * FFT plan is created at construction and shared by all runs, each of which brings its own
 * buffers.
 */
#include "recognition/engine/MelFrontEnd.h"

#include "recognition/engine/ComputePool.h"
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetConfig.h"
#include "recognition/engine/SafetensorsFile.h"
#include "recognition/engine/SampleStream.h"
#include "recognition/engine/SampleStreamWindow.h"

#include <cblas.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace parakeet {

namespace {

// FFTW's planner is not thread-safe; executing a plan on new arrays is.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

struct FftwDeleter {
    void operator()(void* memory) const { fftwf_free(memory); }
};

template <typename T>
std::unique_ptr<T[], FftwDeleter> fftwArray(std::size_t count)
{
    // fftwf_malloc is used so the buffers get FFTW's own alignment, and FftwDeleter frees them
    // with fftwf_free.
    return std::unique_ptr<T[], FftwDeleter>(static_cast<T*>(fftwf_malloc(sizeof(T) * count)));
}

} // namespace

MelFrontEnd::MelFrontEnd(const ParakeetConfig& config, const SafetensorsFile& file)
    : m_fftSize(config.fftSize)
    , m_windowSize(config.windowSize)
    , m_hopLength(config.hopLength)
    , m_featureCount(config.featureCount)
    , m_preemphasis(static_cast<float>(config.preemphasis))
    , m_logZeroGuard(static_cast<float>(config.logZeroGuard))
    , m_window(file.tensor("preprocessor.featurizer.window", {config.windowSize}))
    , m_filterbank(file.tensor("preprocessor.featurizer.fb", {1, config.featureCount, config.fftSize / 2 + 1}))
{
    // These arrays only serve to create the plan; later executions pass each run's own buffers
    // through fftwf_execute_dft_r2c.
    auto input = fftwArray<float>(m_fftSize);
    auto output = fftwArray<fftwf_complex>(m_fftSize / 2 + 1);
    const std::lock_guard lock(plannerMutex());
    m_plan = fftwf_plan_dft_r2c_1d(m_fftSize, input.get(), output.get(), FFTW_ESTIMATE);
    if (!m_plan)
        throw std::runtime_error("no FFT plan for the front end");
}

MelFrontEnd::~MelFrontEnd()
{
    const std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
}

int MelFrontEnd::validFrameCount(std::size_t sampleCount) const
{
    // Frames are counted in whole hops: 16000 samples at a hop of 160 give 100 frames, and
    // trailing samples short of a hop add none.
    return static_cast<int>(sampleCount / static_cast<std::size_t>(m_hopLength));
}

Matrix MelFrontEnd::compute(std::span<const float> samples) const
{
    return compute(samples, 0, validFrameCount(samples.size()), normalisation(samples));
}

MelFrontEnd::Normalisation MelFrontEnd::normalisation(std::span<const float> samples) const
{
    const int frames = validFrameCount(samples.size());
    // Two frames are the least the unbiased variance can use, since it divides by frames - 1.
    if (frames < 2)
        throw std::invalid_argument("too few samples for the front end");
    const Stretch whole{samples, 0, samples.size()};
    Sums sums = startSums();
    // Frames go in blocks of statisticsBlockFrames, so only one block's log-mel matrix is held at
    // a time.
    for (int first = 0; first < frames; first += statisticsBlockFrames)
        addToSums(whole, first, std::min(statisticsBlockFrames, frames - first), sums);
    return normalisation(sums);
}

MelFrontEnd::Sums MelFrontEnd::startSums() const
{
    return Sums{std::vector<double>(static_cast<std::size_t>(m_featureCount), 0.0),
        std::vector<double>(static_cast<std::size_t>(m_featureCount), 0.0), 0};
}

void MelFrontEnd::addToSums(const Stretch& stretch, int first, int count, Sums& sums) const
{
    Matrix block;
    logMel(stretch, first, count, block);
    for (int f = 0; f < count; ++f) {
        const float* row = block.row(f);
        for (int m = 0; m < m_featureCount; ++m) {
            sums.sums[m] += row[m];
            // Squares are accumulated in double from the float value, so the variance taken from
            // the sum and the sum of squares loses less to cancellation.
            sums.squares[m] += static_cast<double>(row[m]) * row[m];
        }
    }
    sums.frames += count;
}

MelFrontEnd::StreamSums MelFrontEnd::sums(SampleStream& stream) const
{
    // Rewinding first makes the sums cover the stream from its start, whatever had been read
    // before.
    stream.rewind();
    SampleStreamWindow reading(stream);
    StreamSums result{startSums(), 0, true};
    int nextFrame = 0;
    for (;;) {
        const std::size_t before = reading.end();
        reading.readMore();
        // Only the samples added by this readMore are checked, and before - first is the index
        // where they start in the window's buffer.
        for (std::size_t n = before - reading.first(); n < reading.samples().size(); ++n)
            result.finite = result.finite && std::isfinite(reading.samples()[n]);
        // Until the stream ends, length counts only the samples read so far, and samplesOfFrames
        // clamps its ranges to it.
        result.length = reading.end();
        for (;;) {
            // A block is taken once its frames are valid and every sample they read is at hand
            // (the ones past the end of the audio are zeros); the last one at the end.
            const int count = std::min(statisticsBlockFrames, validFrameCount(result.length) - nextFrame);
            // Before the end, only full blocks are taken, so the block boundaries and the order of
            // the sums match those of normalisation(samples).
            if (count <= 0 || (!reading.ended() && count < statisticsBlockFrames))
                break;
            // A block whose samples reach the end read so far waits for more, because frames near
            // that end would otherwise treat unread samples as zeros.
            if (!reading.ended() && samplesOfFrames(nextFrame, count, result.length).end >= result.length)
                break;
            // After a non-finite sample, nothing more is added to the sums, but frames still
            // advance, so the loop runs to the stream's end and result.finite reports it.
            if (result.finite)
                addToSums({reading.samples(), reading.first(), result.length}, nextFrame, count, result.sums);
            nextFrame += count;
            // Samples before the next frame's first needed sample are dropped, which includes the
            // one before it for the pre-emphasis; this keeps the window small.
            reading.dropBefore(samplesOfFrames(nextFrame, 1, result.length).first);
        }
        if (reading.ended())
            return result;
    }
}

MelFrontEnd::Normalisation MelFrontEnd::normalisation(const Sums& sums) const
{
    const int frames = sums.frames;
    if (frames < 2)
        throw std::invalid_argument("too few samples for the front end");
    Normalisation result;
    for (int m = 0; m < m_featureCount; ++m) {
        const double mean = sums.sums[m] / frames;
        // The sample variance is (Σx² − Σx·mean)/(n − 1), clamped at zero because rounding can
        // make it slightly negative. For example, values 1 and 3 give sums 4 and 10, a mean of 2
        // and a variance of (10 − 8)/1 = 2.
        const double variance = std::max(0.0, (sums.squares[m] - sums.sums[m] * mean) / (frames - 1));
        result.mean.push_back(mean);
        // The 1e-5 is added to the deviation, not to the variance, so a constant feature is
        // divided by 1e-5.
        result.deviation.push_back(std::sqrt(variance) + 1e-5);
    }
    return result;
}

Matrix MelFrontEnd::compute(
    std::span<const float> samples, int first, int count, const Normalisation& normalisation) const
{
    // Here frames are checked against the span's valid frames; the private overload checks the
    // samples they read against the stretch instead.
    if (first < 0 || count < 0 || first + count > validFrameCount(samples.size()))
        throw std::out_of_range("frames outside the audio");
    return compute(Stretch{samples, 0, samples.size()}, first, count, normalisation);
}

Matrix MelFrontEnd::compute(const Stretch& stretch, int first, int count, const Normalisation& normalisation) const
{
    Matrix features;
    logMel(stretch, first, count, features);
    for (int f = 0; f < count; ++f) {
        float* row = features.row(f);
        for (int m = 0; m < m_featureCount; ++m)
            row[m] = static_cast<float>((row[m] - normalisation.mean[m]) / normalisation.deviation[m]);
    }
    return features;
}

MelFrontEnd::SampleRange MelFrontEnd::samplesOfFrames(int first, int count, std::size_t length) const
{
    // Frame f reads signal samples from f·hop - n_fft/2 + the window's offset, window size of
    // them, and the one before the first for the pre-emphasis.
    const int windowOffset = (m_fftSize - m_windowSize) / 2;
    // begin starts one sample early for the pre-emphasis. For example, n_fft 512, a window of 400
    // and a hop of 160 give an offset of 56, so frame 0 starts at −201 and is clamped to 0.
    const std::ptrdiff_t begin = static_cast<std::ptrdiff_t>(first) * m_hopLength - m_fftSize / 2 + windowOffset - 1;
    const std::ptrdiff_t end
        = static_cast<std::ptrdiff_t>(first + std::max(count, 1) - 1) * m_hopLength - m_fftSize / 2 + windowOffset + m_windowSize;
    const auto clamp = [length](std::ptrdiff_t n) {
        return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(n, 0, static_cast<std::ptrdiff_t>(length)));
    };
    return SampleRange{clamp(begin), clamp(end)};
}

void MelFrontEnd::logMel(const Stretch& stretch, int first, int count, Matrix& out) const
{
    const SampleRange needed = samplesOfFrames(first, count, stretch.length);
    // A stretch is the part of the signal starting at offset, and every sample the frames read
    // must lie inside it unless there are no frames.
    if (count > 0
        && (needed.first < stretch.offset || needed.end > stretch.offset + stretch.samples.size()))
        throw std::out_of_range("the frames read samples outside the stretch");
    // at maps an index of the whole signal to the stretch's buffer.
    const auto at = [&stretch](std::size_t n) { return stretch.samples[n - stretch.offset]; };
    out = Matrix(count, m_featureCount);
    if (count == 0)
        return;
    // Frames in runs on the compute threads, each with its own FFT buffers: power spectra, the
    // filterbank product over the run's rows, then the logarithm.
    const int bins = m_fftSize / 2 + 1;
    const auto plan = static_cast<fftwf_plan>(m_plan);
    const int windowOffset = (m_fftSize - m_windowSize) / 2;
    const auto signalLength = static_cast<std::ptrdiff_t>(stretch.length);
    ComputeThreads::pool()->parallelFor(count, [&](int begin, int end) {
        const int rows = end - begin;
        std::vector<float> power(static_cast<std::size_t>(rows) * bins);
        auto input = fftwArray<float>(m_fftSize);
        auto output = fftwArray<fftwf_complex>(bins);
        // Frame f covers padded samples f·hop ... f·hop + n_fft, that is signal samples from
        // f·hop - n_fft/2; the window sits in the middle of the FFT input. The pre-emphasis
        // x[n] - k·x[n-1] (x[0] kept) is applied on the way.
        for (int f = begin; f < end; ++f) {
            const std::ptrdiff_t start
                = static_cast<std::ptrdiff_t>(first + f) * m_hopLength - m_fftSize / 2 + windowOffset;
            // The buffer is zeroed for each frame because samples outside the signal are skipped,
            // which leaves zeros as padding.
            std::fill_n(input.get(), m_fftSize, 0.0f);
            for (int j = 0; j < m_windowSize; ++j) {
                const std::ptrdiff_t n = start + j;
                if (n < 0 || n >= signalLength)
                    continue;
                const auto index = static_cast<std::size_t>(n);
                // Signal sample 0 has no predecessor and is kept as it is; for any other sample,
                // index − 1 lies inside the stretch because samplesOfFrames included it.
                const float emphasised = n == 0 ? at(0) : at(index) - m_preemphasis * at(index - 1);
                input[windowOffset + j] = emphasised * m_window[j];
            }
            fftwf_execute_dft_r2c(plan, input.get(), output.get());
            float* row = power.data() + static_cast<std::size_t>(f - begin) * bins;
            for (int k = 0; k < bins; ++k)
                row[k] = output[k][0] * output[k][0] + output[k][1] * output[k][1];
        }
        float* mel = out.row(begin);
        // Each run multiplies its power rows by the [features, bins] filterbank, used transposed.
        // The results go straight into its own rows of out, which are contiguous from begin.
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, m_featureCount, bins, 1.0f, power.data(), bins,
            m_filterbank.data(), bins, 0.0f, mel, m_featureCount);
        for (std::size_t i = 0; i < static_cast<std::size_t>(rows) * m_featureCount; ++i)
            mel[i] = std::log(mel[i] + m_logZeroGuard);
    }, 32);
}

} // namespace parakeet
