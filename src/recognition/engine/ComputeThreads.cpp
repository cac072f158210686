#include "recognition/engine/ComputeThreads.h"

#include <cblas.h>

#include <algorithm>
#include <thread>

namespace parakeet {

void ComputeThreads::set(int count)
{
    openblas_set_num_threads(std::max(1, count));
}

int ComputeThreads::defaultCount()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 8);
}

} // namespace parakeet
