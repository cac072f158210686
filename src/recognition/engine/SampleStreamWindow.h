#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace parakeet {

class SampleStream;

// The stretch of a stream that is being worked on: samples are read on at its end and let go at
// its start, so that only the stretch is in memory.
class SampleStreamWindow {
public:
    static constexpr std::size_t readSamples = std::size_t(1) << 16;

    explicit SampleStreamWindow(SampleStream& stream);

    // Stream positions of the samples at hand: first() ... end()-1.
    std::size_t first() const { return m_first; }
    std::size_t end() const { return m_first + m_samples.size(); }
    std::span<const float> samples() const { return m_samples; }
    bool ended() const { return m_ended; }

    // Reads the next samples; false when the stream has none left.
    bool readMore();
    // Lets go of the samples before stream position `position`.
    void dropBefore(std::size_t position);

private:
    SampleStream& m_stream;
    std::vector<float> m_samples;
    std::size_t m_first = 0;
    bool m_ended = false;
};

} // namespace parakeet
