/*
 * Keeps a contiguous stretch of a SampleStream in a vector; `m_first` is the stream position of
 * its first sample. `readMore` appends at the end and `dropBefore` erases from the front, so
 * stream positions stay valid as samples come and go.
 */
#include "recognition/engine/SampleStreamWindow.h"

#include "recognition/engine/SampleStream.h"

#include <algorithm>

namespace parakeet {

SampleStreamWindow::SampleStreamWindow(SampleStream& stream)
    : m_stream(stream)
{
}

bool SampleStreamWindow::readMore()
{
    if (m_ended)
        return false;
    const std::size_t size = m_samples.size();
    m_samples.resize(size + readSamples);
    const std::size_t read = m_stream.read(m_samples.data() + size, readSamples);
    m_samples.resize(size + read);
    // A short read marks the end: each later call returns false without touching the stream. With
    // exactly 65536 samples left, one more read is needed to return 0.
    m_ended = read < readSamples;
    return read > 0;
}

void SampleStreamWindow::dropBefore(std::size_t position)
{
    // A position at or before `m_first` drops nothing. A position past `end()` drops only what is
    // held, so `m_first` stops at `end()`.
    const std::size_t dropped = std::min(m_samples.size(), position > m_first ? position - m_first : 0);
    m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(dropped));
    m_first += dropped;
}

} // namespace parakeet
