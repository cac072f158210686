#pragma once

#include <QString>

#include <cstdint>

struct sf_private_tag;

// Writes 16-bit integer PCM into a WAV file through libsndfile. The header's sizes are brought up
// to date after every write, so the file is a complete, playable WAV at any moment: a process
// killed in the middle of a recording leaves everything written so far readable.
//
// The file is created with mode 0600 and never through a symbolic link: a link at the path makes
// open() fail.
class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter();

    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates (or empties) the file and writes its header. On failure `error` says why.
    bool open(const QString& path, int sampleRate, int channelCount, QString* error = nullptr);
    // Appends interleaved samples; false when the file could not take them.
    bool write(const std::int16_t* samples, std::int64_t frameCount, QString* error = nullptr);
    // Writes the final header and closes the file. Safe to call twice.
    void close();

    bool isOpen() const { return m_file != nullptr; }
    std::int64_t framesWritten() const { return m_frames; }
    int channelCount() const { return m_channels; }

private:
    sf_private_tag* m_file = nullptr;
    int m_channels = 0;
    std::int64_t m_frames = 0;
};
