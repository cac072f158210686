#pragma once

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

// The one thread on which the stores' heavier database work runs: a queue of jobs, run one after
// another in the order they were handed over, so that no two background jobs interleave their
// statements. The main thread hands over what would hold it up (loading thousands of rows,
// renumbering a list, statistics over whole tables) and awaits the future with co_await (QCoro),
// so its event loop keeps running meanwhile; short statements stay on the calling thread. The
// connection lock still keeps a job's statement sequence apart from those of other threads.
class DatabaseWorker {
public:
    DatabaseWorker();
    // Calls finish().
    ~DatabaseWorker();

    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    // Runs the jobs already queued, then ends the thread; later jobs are refused (their futures
    // finish with std::logic_error). The owner calls it before the stores the jobs use go away.
    void finish();

    // Queues `job` and answers a future of its result; an exception it throws finishes the future
    // with that exception (QFuture::result() and co_await rethrow it).
    template<typename Job>
    QFuture<std::invoke_result_t<Job&>> run(Job job)
    {
        using Result = std::invoke_result_t<Job&>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        const bool queued = enqueue([promise, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    job();
                else
                    promise->addResult(job());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        if (!queued) {
            promise->setException(std::make_exception_ptr(std::logic_error("the database worker has finished")));
            promise->finish();
        }
        return future;
    }

    // A coroutine that finishes with the job's result: `co_await worker.awaited(worker.run(...))`.
    // The stores' coroutine forms return it from a plain function, so that no coroutine of theirs
    // takes parameters that g++ 12 could destroy twice.
    template<typename T>
    static QCoro::Task<T> awaited(QFuture<T> future)
    {
        co_return co_await future;
    }

private:
    // Answers false, running nothing, after finish().
    bool enqueue(std::function<void()> job);
    void runJobs();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
