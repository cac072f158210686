#pragma once

#include <memory>

namespace parakeet {

class ComputePool;

// The threads the engine's work runs on: one process-wide pool that splits the matrix products,
// attention heads and element-wise loops. OpenBLAS, called inside those parts, stays on one
// thread of its own. The engine sets the count explicitly before every run instead of trusting a
// default.
class ComputeThreads {
public:
    static void set(int count);
    // The pool of the last count set (one thread before any); callers keep it while they use it.
    static std::shared_ptr<ComputePool> pool();
    // All cores but one, at most 8: the interface stays responsive during a transcription.
    static int defaultCount();
};

} // namespace parakeet
