#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/Matrix.h"

#include <span>
#include <vector>

namespace parakeet {

class SafetensorsFile;
struct ParakeetConfig;

// Log-mel features as the model was trained on them: pre-emphasis, centred frames (n_fft/2 zeros
// each side), the checkpoint's symmetric Hann window centred in the FFT, power spectrum, the
// checkpoint's mel filterbank, log(x + guard), then per-feature normalisation over the valid
// frames with the unbiased standard deviation. Only the valid frames (samples / hop) are
// computed: the encoder runs on them alone, which is what the masked network computes. Frames
// are computed block by block, so long audio can be taken a stretch at a time with the
// statistics of the whole.
class MelFrontEnd {
public:
    // The per-feature statistics of all valid frames.
    struct Normalisation {
        std::vector<double> mean;
        std::vector<double> deviation; // unbiased standard deviation + 1e-5
    };

    MelFrontEnd(const ParakeetConfig& config, const SafetensorsFile& file);
    ~MelFrontEnd();
    MelFrontEnd(const MelFrontEnd&) = delete;
    MelFrontEnd& operator=(const MelFrontEnd&) = delete;

    int validFrameCount(std::size_t sampleCount) const;
    // [valid frames, features]; needs at least two valid frames.
    Matrix compute(std::span<const float> samples) const;
    // Needs at least two valid frames.
    Normalisation normalisation(std::span<const float> samples) const;
    // Valid frames first ... first+count-1 of the samples: [count, features].
    Matrix compute(std::span<const float> samples, int first, int count, const Normalisation& normalisation) const;

private:
    // Log-mel energies of frames first ... first+count-1, before normalisation.
    void logMel(std::span<const float> samples, int first, int count, Matrix& out) const;

    int m_fftSize;
    int m_windowSize;
    int m_hopLength;
    int m_featureCount;
    float m_preemphasis;
    float m_logZeroGuard;
    FloatTensor m_window; // [window size]
    FloatTensor m_filterbank; // [1, features, n_fft/2 + 1]
    void* m_plan = nullptr; // the FFTW plan of one real-to-complex transform
};

} // namespace parakeet
