/*
 * Keeps one process-wide ComputePool behind a mutex and replaces it only when set asks for a
 * different thread count. pool hands out shared ownership, so a replaced pool lives on until its
 * last user lets go of it.
 */
#include "recognition/engine/ComputeThreads.h"

#include "recognition/engine/ComputePool.h"

#include <cblas.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace parakeet {

namespace {

std::mutex& poolMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ComputePool>& currentPool()
{
    static std::shared_ptr<ComputePool> pool;
    return pool;
}

} // namespace

void ComputeThreads::set(int count)
{
    count = std::max(1, count);
    // OpenBLAS is kept on one thread, since the pool itself does the splitting.
    openblas_set_num_threads(1);
    const std::lock_guard lock(poolMutex());
    std::shared_ptr<ComputePool>& pool = currentPool();
    // Asking for the same count keeps the existing pool and its threads.
    if (!pool || pool->threadCount() != count)
        pool = std::make_shared<ComputePool>(count);
}

std::shared_ptr<ComputePool> ComputeThreads::pool()
{
    const std::lock_guard lock(poolMutex());
    std::shared_ptr<ComputePool>& pool = currentPool();
    if (!pool) {
        openblas_set_num_threads(1);
        pool = std::make_shared<ComputePool>(1);
    }
    return pool;
}

int ComputeThreads::defaultCount()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // Example: 12 cores give 8, 2 cores give 1, and a report of 0 cores also gives 1.
    return std::clamp(cores - 1, 1, 8);
}

} // namespace parakeet
