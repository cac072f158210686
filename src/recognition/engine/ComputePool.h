#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace parakeet {

// A fixed set of threads that the engine's heavy loops are split over. `parallelFor` cuts a range
// into contiguous chunks that the calling thread and the workers take one after another, so that
// a thread the system holds back leaves its share to the others; it returns when every chunk is
// done, without waiting for workers that took none. Between calls the workers wait a short while
// busily before they sleep, because the engine's loops follow each other within microseconds;
// while a `Busy` is held they do not sleep at all. Calls from several threads take turns; a call
// from inside a part runs inline.
class ComputePool {
public:
    // Keeps the workers awake, waiting busily for the next call, for as long as it lives: a
    // transcription holds one. A sleeping thread's wake-up costs more than its latency: on a busy
    // machine the scheduler tends to wake it on the caller's core, and there the two take turns
    // on one core while the others run other programs' work.
    class Busy {
    public:
        explicit Busy(ComputePool& pool);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        ComputePool& m_pool;
    };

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
    void finishChunk(int chunks);

    std::vector<std::thread> m_workers;
    std::mutex m_callMutex; // one parallelFor at a time
    std::mutex m_mutex; // guards sleeping and waking
    std::condition_variable m_wake;
    std::condition_variable m_done;
    int m_sleepingWorkers = 0;
    bool m_callerSleeping = false;
    std::atomic<int> m_busyHolds{0}; // changed under m_mutex
    std::atomic<bool> m_stopping{false};

    // The current call; written before its ticket is.
    const std::function<void(int, int)>* m_work = nullptr;
    int m_count = 0;
    int m_chunkSize = 1;
    // The call's number (high 32 bits), its next chunk (16 bits) and its chunk count (low 16
    // bits): a chunk is taken by advancing the next one in the ticket it belongs to, so a thread
    // that comes late can take no chunk of another call, and the call's fields stay as they are
    // while one of its chunks is out.
    std::atomic<std::uint64_t> m_ticket{0};
    std::atomic<int> m_doneChunks{0};
    std::atomic<unsigned long> m_generation{0}; // advanced for every call, under m_mutex
};

} // namespace parakeet
