/*
 * Converts mono float samples from any input rate to AudioConverter::sampleRate with
 * libsamplerate's medium-quality sinc converter. One converter state is kept across feed calls, so
 * a long signal can be passed in blocks; the block flagged last makes the converter flush what its
 * filter still holds. When the input is already at the target rate, no state is made and feed
 * copies the samples through. appendMono averages interleaved channels into mono ahead of feeding,
 * and outputLength gives the length a whole conversion should have.
 */
#include "recognition/engine/MonoResampler.h"

#include "recognition/engine/AudioConverter.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <samplerate.h>

#include <cmath>
#include <iterator>

namespace parakeet {

// The ratio is output rate over input rate: with a 16 kHz target, 44100 Hz input gives 16000 /
// 44100 ≈ 0.363 output samples per input sample.
MonoResampler::MonoResampler(int inputRate)
    : m_ratio(static_cast<double>(AudioConverter::sampleRate) / inputRate)
{
    // At the target rate m_state stays null; feed, reset and the destructor all treat null as
    // pass-through with nothing to free.
    if (inputRate == AudioConverter::sampleRate)
        return;
    int error = 0;
    m_state = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error);
    if (!m_state)
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::invalidAudio, QString::fromUtf8(src_strerror(error)));
}

MonoResampler::~MonoResampler()
{
    if (m_state)
        src_delete(m_state);
}

void MonoResampler::reset()
{
    if (m_state)
        src_reset(m_state);
}

void MonoResampler::feed(const float* samples, long count, bool last, std::vector<float>& output)
{
    if (!m_state) {
        output.insert(output.end(), samples, samples + count);
        return;
    }
    SRC_DATA data{};
    data.data_in = samples;
    data.input_frames = count;
    data.src_ratio = m_ratio;
    data.end_of_input = last ? 1 : 0;
    // Output is collected at most 4096 samples per src_process call; the loop calls again,
    // advancing data_in by what each call used, so any block size can be fed.
    float buffer[4096];
    for (;;) {
        data.data_out = buffer;
        data.output_frames = static_cast<long>(std::size(buffer));
        const int error = src_process(m_state, &data);
        if (error != 0)
            throw SpeechRecognizerError(SpeechRecognizerError::Kind::invalidAudio, QString::fromUtf8(src_strerror(error)));
        output.insert(output.end(), buffer, buffer + data.output_frames_gen);
        data.data_in += data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        // Without more input, stop once the input is used up (and, at the end, drained).
        if (data.input_frames == 0 && (!last || data.output_frames_gen == 0))
            break;
    }
}

long long MonoResampler::outputLength(long long inputFrames, int inputRate)
{
    // Rounded to the nearest sample: 44100 input frames at 44100 Hz give 16000 output samples at a
    // 16 kHz target.
    return std::llround(static_cast<double>(inputFrames) * AudioConverter::sampleRate / inputRate);
}

void appendMono(const float* frames, long frameCount, int channels, std::vector<float>& mono)
{
    for (long frame = 0; frame < frameCount; ++frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            sum += frames[frame * channels + channel];
        // The sum is divided by the channel count, so channels must be at least one; frame f's
        // channels are read at f * channels onward.
        mono.push_back(sum / static_cast<float>(channels));
    }
}

} // namespace parakeet
