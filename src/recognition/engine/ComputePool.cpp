#include "recognition/engine/ComputePool.h"

#include <algorithm>

namespace parakeet {

ComputePool::ComputePool(int threadCount)
{
    const int workers = std::max(1, threadCount) - 1;
    m_parts.resize(static_cast<std::size_t>(workers));
    for (int index = 0; index < workers; ++index)
        m_workers.emplace_back([this, index] { run(index); });
}

ComputePool::~ComputePool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void ComputePool::parallelFor(int count, const std::function<void(int begin, int end)>& work, int grain)
{
    if (count <= 0)
        return;
    const int parts = std::clamp(count / std::max(1, grain), 1, threadCount());
    if (parts == 1) {
        work(0, count);
        return;
    }
    const std::lock_guard call(m_callMutex);
    const auto boundary = [&](int part) { return static_cast<int>(static_cast<long long>(count) * part / parts); };
    {
        const std::lock_guard lock(m_mutex);
        m_work = &work;
        for (std::size_t worker = 0; worker < m_parts.size(); ++worker) {
            const int part = static_cast<int>(worker) + 1;
            m_parts[worker] = part < parts ? std::make_pair(boundary(part), boundary(part + 1)) : std::make_pair(0, 0);
        }
        m_pending = static_cast<int>(m_parts.size());
        ++m_generation;
    }
    m_wake.notify_all();
    work(0, boundary(1));
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending == 0; });
    m_work = nullptr;
}

void ComputePool::run(int worker)
{
    unsigned long seen = 0;
    for (;;) {
        std::pair<int, int> part;
        const std::function<void(int, int)>* work = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
            part = m_parts[static_cast<std::size_t>(worker)];
            work = m_work;
        }
        if (part.first < part.second)
            (*work)(part.first, part.second);
        {
            const std::lock_guard lock(m_mutex);
            if (--m_pending == 0)
                m_done.notify_one();
        }
    }
}

} // namespace parakeet
