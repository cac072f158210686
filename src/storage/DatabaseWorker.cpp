/*
 * One thread runs queued jobs in arrival order; enqueue adds under the mutex and wakes it, and
 * finish stops new jobs then joins.
 */
#include "storage/DatabaseWorker.h"

DatabaseWorker::DatabaseWorker()
    : m_thread([this] { runJobs(); })
{
}

DatabaseWorker::~DatabaseWorker()
{
    finish();
}

void DatabaseWorker::finish()
{
    {
        std::lock_guard guard(m_mutex);
        // A second call, such as the destructor's after finish(), returns without joining again.
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool DatabaseWorker::enqueue(std::function<void()> job)
{
    std::lock_guard guard(m_mutex);
    if (m_stopping)
        return false;
    m_jobs.push_back(std::move(job));
    m_wake.notify_one();
    return true;
}

void DatabaseWorker::runJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(m_mutex);
            m_wake.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
            // Exits only once the queue is empty, so jobs queued before finish still run.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}
