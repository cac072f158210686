#include "recognition/engine/ComputePool.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace parakeet {

namespace {

using Clock = std::chrono::steady_clock;

// How long a thread waits busily for the next call or for the workers before it sleeps.
constexpr auto workerSpin = std::chrono::microseconds(200);
constexpr auto callerSpin = std::chrono::microseconds(2000);

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits busily until `ready()` or until `limit` has passed; says whether it became ready.
template <typename Ready>
bool spinUntil(Ready ready, Clock::duration limit)
{
    const Clock::time_point start = Clock::now();
    for (int round = 0;; ++round) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
            relax();
        }
        if (Clock::now() - start > limit)
            return false;
        if (round % 16 == 15)
            std::this_thread::yield(); // let a thread that holds part of the work run on a busy machine
    }
}

// Set while a thread runs a part of some pool's work: a parallelFor from inside one runs inline.
thread_local bool insidePoolWork = false;

struct InsidePoolWork {
    InsidePoolWork() { insidePoolWork = true; }
    ~InsidePoolWork() { insidePoolWork = false; }
};

} // namespace

ComputePool::ComputePool(int threadCount)
{
    const int workers = std::max(1, threadCount) - 1;
    for (int index = 0; index < workers; ++index)
        m_workers.emplace_back([this] { run(); });
}

ComputePool::~ComputePool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

ComputePool::Busy::Busy(ComputePool& pool)
    : m_pool(pool)
{
    {
        const std::lock_guard lock(m_pool.m_mutex);
        m_pool.m_busyHolds.fetch_add(1, std::memory_order_release);
    }
    // The workers start waiting busily now, while the caller prepares the first call.
    m_pool.m_wake.notify_all();
}

ComputePool::Busy::~Busy()
{
    const std::lock_guard lock(m_pool.m_mutex);
    m_pool.m_busyHolds.fetch_sub(1, std::memory_order_release);
}

void ComputePool::parallelFor(int count, const std::function<void(int begin, int end)>& work, int grain)
{
    if (count <= 0)
        return;
    grain = std::max(1, grain);
    if (m_workers.empty() || count < 2 * grain || insidePoolWork) {
        work(0, count);
        return;
    }
    const std::lock_guard call(m_callMutex);
    // A few chunks per thread: small enough to even out, large enough to keep each one's data hot.
    const int wanted = std::min(count / grain, 4 * threadCount());
    m_chunkSize = (count + wanted - 1) / wanted;
    const int chunks = (count + m_chunkSize - 1) / m_chunkSize;
    m_count = count;
    m_work = &work;
    m_doneChunks.store(0, std::memory_order_relaxed);
    bool wakeSleepers = false;
    {
        const std::lock_guard lock(m_mutex);
        const unsigned long generation = m_generation.fetch_add(1, std::memory_order_relaxed) + 1;
        m_ticket.store((static_cast<std::uint64_t>(generation & 0xffffffffu) << 32) | static_cast<std::uint64_t>(chunks),
            std::memory_order_release);
        wakeSleepers = m_sleepingWorkers > 0;
    }
    if (wakeSleepers)
        m_wake.notify_all();

    takeChunks();

    const auto finished = [&] { return m_doneChunks.load(std::memory_order_acquire) == chunks; };
    while (!spinUntil(finished, callerSpin)) {
        if (m_busyHolds.load(std::memory_order_acquire) > 0)
            continue;
        std::unique_lock lock(m_mutex);
        m_callerSleeping = true;
        m_done.wait(lock, finished);
        m_callerSleeping = false;
    }
    m_work = nullptr;
}

void ComputePool::takeChunks()
{
    const InsidePoolWork inside;
    std::uint64_t ticket = m_ticket.load(std::memory_order_acquire);
    for (;;) {
        const auto chunks = static_cast<int>(ticket & 0xffffu);
        const auto chunk = static_cast<int>((ticket >> 16) & 0xffffu);
        if (chunk >= chunks)
            return;
        if (!m_ticket.compare_exchange_weak(ticket, ticket + (1u << 16), std::memory_order_acq_rel))
            continue; // another thread took it, or a new call began: look again
        const int begin = chunk * m_chunkSize;
        (*m_work)(begin, std::min(m_count, begin + m_chunkSize));
        finishChunk(chunks);
        ticket = m_ticket.load(std::memory_order_acquire);
    }
}

void ComputePool::finishChunk(int chunks)
{
    if (m_doneChunks.fetch_add(1, std::memory_order_acq_rel) + 1 < chunks)
        return;
    const std::lock_guard lock(m_mutex);
    if (m_callerSleeping)
        m_done.notify_one();
}

void ComputePool::run()
{
    unsigned long seen = 0;
    for (;;) {
        const auto called = [&] { return m_generation.load(std::memory_order_acquire) != seen; };
        const auto busy = [&] { return m_busyHolds.load(std::memory_order_acquire) > 0; };
        while (!spinUntil(called, workerSpin)) {
            if (busy())
                continue;
            std::unique_lock lock(m_mutex);
            ++m_sleepingWorkers;
            m_wake.wait(lock, [&] { return called() || busy(); });
            --m_sleepingWorkers;
        }
        seen = m_generation.load(std::memory_order_acquire);
        if (m_stopping.load(std::memory_order_acquire))
            return;
        takeChunks();
    }
}

} // namespace parakeet
