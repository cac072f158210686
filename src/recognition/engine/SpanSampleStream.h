/*
 * Serves a span's samples in order from a position that `rewind` resets to 0.
 */
#pragma once

#include "recognition/engine/SampleStream.h"

#include <algorithm>
#include <span>

namespace parakeet {

// Samples at hand, read as a stream; they must outlive it.
class SpanSampleStream final : public SampleStream {
public:
    explicit SpanSampleStream(std::span<const float> samples)
        : m_samples(samples)
    {
    }

    void rewind() override { m_position = 0; }
    std::size_t read(float* out, std::size_t count) override
    {
        // `m_position` never passes the span's size, so this cannot wrap. At the end it yields 0
        // and copies nothing.
        const std::size_t taken = std::min(count, m_samples.size() - m_position);
        std::copy_n(m_samples.data() + m_position, taken, out);
        m_position += taken;
        return taken;
    }

private:
    std::span<const float> m_samples;
    std::size_t m_position = 0;
};

} // namespace parakeet
