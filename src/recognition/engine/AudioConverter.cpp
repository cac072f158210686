/*
 * Turns audio into 16 kHz mono samples in two ways. readFile drains an AudioFileStream in blocks
 * of 16384 samples. convert averages a whole interleaved buffer in memory and resamples it in a
 * single final feed.
 */
#include "recognition/engine/AudioConverter.h"

#include "recognition/engine/AudioFileStream.h"
#include "recognition/engine/MonoResampler.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <algorithm>

using parakeet::AudioFileStream;
using parakeet::MonoResampler;

std::vector<float> AudioConverter::readFile(const QString& path)
{
    AudioFileStream stream(path);
    std::vector<float> output;
    // The header's length is a claim, not a fact: reserve for at most ten minutes of output and let
    // a longer file grow the buffer as its samples really arrive.
    constexpr long long reservedSamplesAtMost = 10LL * 60 * sampleRate;
    // Example: a header that claims an hour reserves only 9,600,000 samples, which is ten minutes
    // at 16 kHz.
    output.reserve(static_cast<std::size_t>(std::min(stream.claimedLength(), reservedSamplesAtMost)) + 16);
    constexpr std::size_t blockSamples = 16384;
    for (;;) {
        const std::size_t size = output.size();
        // The buffer grows by a block, then shrinks to what was really read; a short read means
        // the stream has ended.
        output.resize(size + blockSamples);
        const std::size_t read = stream.read(output.data() + size, blockSamples);
        output.resize(size + read);
        if (read < blockSamples)
            break;
    }
    return output;
}

std::vector<float> AudioConverter::convert(std::span<const float> interleaved, int channelCount, int inputRate)
{
    if (channelCount < 1 || inputRate < 1 || interleaved.size() % static_cast<std::size_t>(channelCount) != 0) {
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::invalidAudio,
            QStringLiteral("%1 samples of %2 channels at %3 Hz").arg(interleaved.size()).arg(channelCount).arg(inputRate));
    }
    std::vector<float> mono;
    mono.reserve(interleaved.size() / static_cast<std::size_t>(channelCount));
    parakeet::appendMono(interleaved.data(), static_cast<long>(interleaved.size() / static_cast<std::size_t>(channelCount)),
        channelCount, mono);
    std::vector<float> output;
    MonoResampler resampler(inputRate);
    // A single feed marked as the last one also flushes the resampler's remaining output.
    resampler.feed(mono.data(), static_cast<long>(mono.size()), true, output);
    // Cuts the output, or pads it with zeros, to the exact length outputLength gives for the input
    // frames.
    output.resize(static_cast<std::size_t>(MonoResampler::outputLength(static_cast<long long>(mono.size()), inputRate)), 0.0f);
    return output;
}
