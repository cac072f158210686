#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace parakeet {

// A fixed set of threads that the engine's heavy loops are split over. `parallelFor` cuts a range
// into contiguous chunks that the calling thread and the workers take one after another, so that
// a thread the system holds back leaves its share to the others; it returns when every chunk is
// done. Between calls the workers wait a short while busily before they sleep, because the
// engine's loops follow each other within microseconds. Calls from several threads take turns; a
// call from inside a part runs inline.
class ComputePool {
public:
    explicit ComputePool(int threadCount);
    ~ComputePool();
    ComputePool(const ComputePool&) = delete;
    ComputePool& operator=(const ComputePool&) = delete;

    int threadCount() const { return static_cast<int>(m_workers.size()) + 1; }
    // Calls work(begin, end) over chunks of 0 ... count-1; chunks are at least `grain` long.
    void parallelFor(int count, const std::function<void(int begin, int end)>& work, int grain = 1);

private:
    void run();
    void takeChunks();

    std::vector<std::thread> m_workers;
    std::mutex m_callMutex; // one parallelFor at a time
    std::mutex m_mutex; // guards sleeping and waking
    std::condition_variable m_wake;
    std::condition_variable m_done;
    int m_sleepingWorkers = 0;
    bool m_callerSleeping = false;
    std::atomic<bool> m_stopping{false};

    // The current call; written before m_generation is advanced.
    const std::function<void(int, int)>* m_work = nullptr;
    int m_count = 0;
    int m_chunkSize = 1;
    int m_chunks = 0;
    std::atomic<int> m_nextChunk{0};
    std::atomic<int> m_busyWorkers{0};
    std::atomic<unsigned long> m_generation{0};
};

} // namespace parakeet
