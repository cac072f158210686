#pragma once

#include <QString>

#include <span>
#include <vector>

// Turns audio into what the recogniser takes: 16 kHz mono 32-bit float samples. Channels are
// averaged; other rates are resampled (libsamplerate, band-limited sinc). Files are read with
// libsndfile (WAV, FLAC, Ogg, MP3 and the other formats it knows) in blocks, so memory holds only
// the converted samples. The output lasts as long as the input, to the sample.
class AudioConverter {
public:
    static constexpr int sampleRate = 16000;

    // Throws SpeechRecognizerError::Kind::audioFileUnreadable.
    static std::vector<float> readFile(const QString& path);
    // `interleaved` holds frames of `channelCount` samples at `inputRate` Hz. Throws
    // SpeechRecognizerError::Kind::invalidAudio for a channel count or rate below one or a sample
    // count that is not a whole number of frames.
    static std::vector<float> convert(std::span<const float> interleaved, int channelCount, int inputRate);
};
