#include "recognition/engine/MelFrontEnd.h"

#include "recognition/engine/ParakeetConfig.h"
#include "recognition/engine/SafetensorsFile.h"

#include <cblas.h>
#include <fftw3.h>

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
    return static_cast<int>(sampleCount / static_cast<std::size_t>(m_hopLength));
}

Matrix MelFrontEnd::compute(std::span<const float> samples) const
{
    const int frames = validFrameCount(samples.size());
    const int bins = m_fftSize / 2 + 1;
    if (frames < 2)
        throw std::invalid_argument("too few samples for the front end");

    std::vector<float> emphasised(samples.size());
    emphasised[0] = samples[0];
    for (std::size_t n = 1; n < samples.size(); ++n)
        emphasised[n] = samples[n] - m_preemphasis * samples[n - 1];

    // Power spectra of the frames. Frame f covers padded samples f·hop ... f·hop + n_fft, that is
    // signal samples from f·hop - n_fft/2; the window sits in the middle of the FFT input.
    Matrix power(frames, bins);
    auto input = fftwArray<float>(m_fftSize);
    auto output = fftwArray<fftwf_complex>(bins);
    const auto plan = static_cast<fftwf_plan>(m_plan);
    const int windowOffset = (m_fftSize - m_windowSize) / 2;
    const auto signalLength = static_cast<std::ptrdiff_t>(emphasised.size());
    for (int f = 0; f < frames; ++f) {
        const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(f) * m_hopLength - m_fftSize / 2 + windowOffset;
        std::fill_n(input.get(), m_fftSize, 0.0f);
        for (int j = 0; j < m_windowSize; ++j) {
            const std::ptrdiff_t n = first + j;
            if (n >= 0 && n < signalLength)
                input[windowOffset + j] = emphasised[static_cast<std::size_t>(n)] * m_window[j];
        }
        fftwf_execute_dft_r2c(plan, input.get(), output.get());
        float* row = power.row(f);
        for (int k = 0; k < bins; ++k)
            row[k] = output[k][0] * output[k][0] + output[k][1] * output[k][1];
    }

    Matrix features(frames, m_featureCount);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, frames, m_featureCount, bins, 1.0f, power.data(), bins,
        m_filterbank.data(), bins, 0.0f, features.data(), m_featureCount);
    for (std::size_t i = 0; i < features.size(); ++i)
        features.data()[i] = std::log(features.data()[i] + m_logZeroGuard);

    for (int m = 0; m < m_featureCount; ++m) {
        double sum = 0.0;
        for (int f = 0; f < frames; ++f)
            sum += features.at(f, m);
        const double mean = sum / frames;
        double squares = 0.0;
        for (int f = 0; f < frames; ++f)
            squares += (features.at(f, m) - mean) * (features.at(f, m) - mean);
        const double deviation = std::sqrt(squares / (frames - 1)) + 1e-5;
        for (int f = 0; f < frames; ++f)
            features.at(f, m) = static_cast<float>((features.at(f, m) - mean) / deviation);
    }
    return features;
}

} // namespace parakeet
