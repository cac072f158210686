#pragma once

#include "recognition/engine/FloatTensor.h"
#include "recognition/engine/Matrix.h"

#include <span>
#include <vector>

namespace parakeet {

class SafetensorsFile;
class SampleStream;
struct ParakeetConfig;

// Log-mel features as the model was trained on them: pre-emphasis, centred frames (n_fft/2 zeros
// each side), the checkpoint's symmetric Hann window centred in the FFT, power spectrum, the
// checkpoint's mel filterbank, log(x + guard), then per-feature normalisation over the valid
// frames with the unbiased standard deviation. Only the valid frames (samples / hop) are
// computed: the encoder runs on them alone, which is what the masked network computes. Frames
// are computed block by block, so long audio can be taken a stretch at a time with the
// statistics of the whole, and a block's frames in runs on the compute threads.
class MelFrontEnd {
public:
    // The per-feature statistics of all valid frames.
    struct Normalisation {
        std::vector<double> mean;
        std::vector<double> deviation; // unbiased standard deviation + 1e-5
    };

    // Per-feature sums over frames, gathered block by block.
    struct Sums {
        std::vector<double> sums;
        std::vector<double> squares;
        int frames = 0;
    };
    // Signal samples offset ... offset + samples.size() - 1 of a signal of `length` samples.
    struct Stretch {
        std::span<const float> samples;
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    // The signal samples [first, end) that frames first ... first+count-1 read.
    struct SampleRange {
        std::size_t first = 0;
        std::size_t end = 0;
    };
    // The statistics are gathered over blocks of this many frames, the first from frame 0: the
    // sums then come out the same whether the samples are at hand whole or a stretch at a time.
    static constexpr int statisticsBlockFrames = 512;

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

    // The same a stretch at a time, for audio that is not held whole. The stretch must hold
    // samplesOfFrames(first, count, its length).
    SampleRange samplesOfFrames(int first, int count, std::size_t length) const;
    Sums startSums() const;
    void addToSums(const Stretch& stretch, int first, int count, Sums& sums) const;
    // The sums of a stream, read once from its start a stretch at a time; with its length and
    // whether every sample is a finite number (the sums are meaningless when one is not).
    struct StreamSums {
        Sums sums;
        std::size_t length = 0;
        bool finite = true;
    };
    StreamSums sums(SampleStream& stream) const;
    // Needs at least two frames in the sums.
    Normalisation normalisation(const Sums& sums) const;
    Matrix compute(const Stretch& stretch, int first, int count, const Normalisation& normalisation) const;

private:
    // Log-mel energies of frames first ... first+count-1, before normalisation.
    void logMel(const Stretch& stretch, int first, int count, Matrix& out) const;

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
