#include "recognition/engine/AudioConverter.h"

#include "recognition/engine/SpeechRecognizerError.h"

#include <QFile>

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Kind = SpeechRecognizerError::Kind;

// Mono samples of one rate in, 16 kHz out, fed block by block.
class MonoResampler {
public:
    explicit MonoResampler(int inputRate)
        : m_ratio(static_cast<double>(AudioConverter::sampleRate) / inputRate)
    {
        if (inputRate == AudioConverter::sampleRate)
            return;
        int error = 0;
        m_state = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error);
        if (!m_state)
            throw SpeechRecognizerError(Kind::invalidAudio, QString::fromUtf8(src_strerror(error)));
    }
    ~MonoResampler()
    {
        if (m_state)
            src_delete(m_state);
    }
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    void feed(const float* samples, long count, bool last, std::vector<float>& output)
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
        float buffer[4096];
        for (;;) {
            data.data_out = buffer;
            data.output_frames = static_cast<long>(std::size(buffer));
            const int error = src_process(m_state, &data);
            if (error != 0)
                throw SpeechRecognizerError(Kind::invalidAudio, QString::fromUtf8(src_strerror(error)));
            output.insert(output.end(), buffer, buffer + data.output_frames_gen);
            data.data_in += data.input_frames_used;
            data.input_frames -= data.input_frames_used;
            // Without more input, stop once the input is used up (and, at the end, drained).
            if (data.input_frames == 0 && (!last || data.output_frames_gen == 0))
                break;
        }
    }

    // The converter may end a sample or two short of the input's duration; the output keeps the
    // duration, to the sample, padded with silence.
    static void keepDuration(std::vector<float>& output, long long inputFrames, int inputRate)
    {
        const auto frames = static_cast<std::size_t>(
            std::llround(static_cast<double>(inputFrames) * AudioConverter::sampleRate / inputRate));
        output.resize(frames, 0.0f);
    }

private:
    double m_ratio;
    SRC_STATE* m_state = nullptr;
};

void appendMono(const float* frames, long frameCount, int channels, std::vector<float>& mono)
{
    for (long frame = 0; frame < frameCount; ++frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            sum += frames[frame * channels + channel];
        mono.push_back(sum / static_cast<float>(channels));
    }
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

std::vector<float> AudioConverter::readFile(const QString& path)
{
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file) {
        throw SpeechRecognizerError(
            Kind::audioFileUnreadable, QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr))));
    }
    if (info.channels < 1 || info.samplerate < 1)
        throw SpeechRecognizerError(Kind::audioFileUnreadable, path);

    MonoResampler resampler(info.samplerate);
    std::vector<float> output;
    // The header's length is a claim, not a fact: reserve for at most ten minutes of output and let
    // a longer file grow the buffer as its samples really arrive.
    constexpr double reservedSamplesAtMost = 10.0 * 60.0 * sampleRate;
    if (info.frames > 0) {
        const double claimed = static_cast<double>(info.frames) * sampleRate / info.samplerate;
        output.reserve(static_cast<std::size_t>(std::min(claimed, reservedSamplesAtMost)) + 16);
    }
    constexpr sf_count_t blockFrames = 8192;
    std::vector<float> block(static_cast<std::size_t>(blockFrames) * info.channels);
    std::vector<float> mono;
    long long framesRead = 0;
    for (;;) {
        const sf_count_t read = sf_readf_float(file.get(), block.data(), blockFrames);
        if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
            throw SpeechRecognizerError(Kind::audioFileUnreadable,
                QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sf_strerror(file.get()))));
        }
        mono.clear();
        appendMono(block.data(), static_cast<long>(read), info.channels, mono);
        framesRead += read;
        const bool last = read < blockFrames;
        resampler.feed(mono.data(), static_cast<long>(mono.size()), last, output);
        if (last)
            break;
    }
    MonoResampler::keepDuration(output, framesRead, info.samplerate);
    return output;
}

std::vector<float> AudioConverter::convert(std::span<const float> interleaved, int channelCount, int inputRate)
{
    if (channelCount < 1 || inputRate < 1 || interleaved.size() % static_cast<std::size_t>(channelCount) != 0) {
        throw SpeechRecognizerError(Kind::invalidAudio,
            QStringLiteral("%1 samples of %2 channels at %3 Hz").arg(interleaved.size()).arg(channelCount).arg(inputRate));
    }
    std::vector<float> mono;
    mono.reserve(interleaved.size() / static_cast<std::size_t>(channelCount));
    appendMono(interleaved.data(), static_cast<long>(interleaved.size() / static_cast<std::size_t>(channelCount)),
        channelCount, mono);
    std::vector<float> output;
    MonoResampler resampler(inputRate);
    resampler.feed(mono.data(), static_cast<long>(mono.size()), true, output);
    MonoResampler::keepDuration(output, static_cast<long long>(mono.size()), inputRate);
    return output;
}
