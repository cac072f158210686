#pragma once

#include "recognition/engine/SampleStream.h"

#include <QString>

#include <memory>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace parakeet {

class MonoResampler;

// An audio file (anything libsndfile reads) as 16 kHz mono samples, decoded block by block as
// they are read: channels averaged, other rates resampled, the duration kept to the sample. Only
// a block of the file is in memory at a time, whatever its length. Rewinding reads the file again
// from its start. Failures are SpeechRecognizerError (audioFileUnreadable, invalidAudio).
class AudioFileStream final : public SampleStream {
public:
    explicit AudioFileStream(const QString& path);
    ~AudioFileStream() override;
    AudioFileStream(const AudioFileStream&) = delete;
    AudioFileStream& operator=(const AudioFileStream&) = delete;

    // The length the file's header claims, in 16 kHz samples: a claim, not a fact; 0 when it
    // makes none.
    long long claimedLength() const { return m_claimedLength; }

    void rewind() override;
    std::size_t read(float* out, std::size_t count) override;

private:
    void open();
    // Decodes the next block of the file into m_pending.
    void decodeBlock();

    QString m_path;
    SNDFILE* m_file = nullptr;
    int m_channels = 0;
    int m_rate = 0;
    long long m_claimedLength = 0;
    std::unique_ptr<MonoResampler> m_resampler;
    std::vector<float> m_block;
    std::vector<float> m_mono;
    std::vector<float> m_pending; // decoded and not yet read, from m_pendingFirst on
    std::size_t m_pendingFirst = 0;
    long long m_inputFrames = 0;
    long long m_produced = 0; // samples moved out of m_pending
    bool m_ended = false;
};

} // namespace parakeet
