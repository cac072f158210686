#pragma once

#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace parakeet {

// Mono samples of one rate in, 16 kHz out (libsamplerate, band-limited sinc), fed block by block.
// At 16 kHz the samples pass unchanged.
class MonoResampler {
public:
    // Throws SpeechRecognizerError (invalidAudio).
    explicit MonoResampler(int inputRate);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    // Appends the output of `count` more samples; `last` drains the converter.
    void feed(const float* samples, long count, bool last, std::vector<float>& output);
    // The converter may end a sample or two short of the input's duration: the output keeps the
    // duration, to the sample. The output's length for `inputFrames` samples of input.
    static long long outputLength(long long inputFrames, int inputRate);
    // Starts over, as if new.
    void reset();

private:
    double m_ratio;
    SRC_STATE* m_state = nullptr;
};

// Appends the average of the channels of `frameCount` interleaved frames.
void appendMono(const float* frames, long frameCount, int channels, std::vector<float>& mono);

} // namespace parakeet
