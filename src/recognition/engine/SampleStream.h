#pragma once

#include <cstddef>

namespace parakeet {

// 16 kHz mono samples read in order, and from the start again as often as needed: long audio is
// taken a window at a time rather than held whole. Failures are SpeechRecognizerError.
class SampleStream {
public:
    virtual ~SampleStream() = default;

    // Back to the first sample.
    virtual void rewind() = 0;
    // The next samples, up to `count` of them, into `out`; fewer only at the end.
    virtual std::size_t read(float* out, std::size_t count) = 0;
};

} // namespace parakeet
