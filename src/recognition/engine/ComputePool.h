#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace parakeet {

// A fixed set of threads that the engine's heavy loops are split over. `parallelFor` cuts a range
// into one contiguous part per thread, runs the first part on the calling thread and returns when
// every part is done. Calls from several threads take turns.
class ComputePool {
public:
    explicit ComputePool(int threadCount);
    ~ComputePool();
    ComputePool(const ComputePool&) = delete;
    ComputePool& operator=(const ComputePool&) = delete;

    int threadCount() const { return static_cast<int>(m_workers.size()) + 1; }
    // Calls work(begin, end) over parts of 0 ... count-1; parts are at least `grain` long.
    void parallelFor(int count, const std::function<void(int begin, int end)>& work, int grain = 1);

private:
    void run(int worker);

    std::vector<std::thread> m_workers;
    std::mutex m_callMutex; // one parallelFor at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int, int)>* m_work = nullptr;
    std::vector<std::pair<int, int>> m_parts; // per worker; empty range when it has nothing
    unsigned long m_generation = 0;
    int m_pending = 0;
    bool m_stopping = false;
};

} // namespace parakeet
