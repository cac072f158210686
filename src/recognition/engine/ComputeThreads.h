#pragma once

namespace parakeet {

// The number of threads the engine's matrix work runs on. OpenBLAS keeps one process-wide
// setting; the engine sets it explicitly before every run instead of trusting its default.
class ComputeThreads {
public:
    static void set(int count);
    // All cores but one, at most 8: the interface stays responsive during a transcription.
    static int defaultCount();
};

} // namespace parakeet
