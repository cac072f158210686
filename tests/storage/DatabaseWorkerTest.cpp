#include "AwaitTask.h"
#include "TestSupport.h"

#include "storage/DatabaseWorker.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(DatabaseWorker, RunsJobsInOrderOnItsOwnThreadAndHandsBackResultsAndErrors)
{
    DatabaseWorker worker;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    QList<QFuture<int>> results;
    for (int i = 0; i < 20; ++i) {
        results.append(worker.run([i, &order, &threads] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            return i * i;
        }));
    }
    const auto failed = testsupport::awaitTask(DatabaseWorker::awaited(worker.run([]() -> int { throw std::runtime_error("refused"); })));
    const auto last = testsupport::awaitTask(DatabaseWorker::awaited(results.last()));

    ASSERT_TRUE(last.finished);
    EXPECT_EQ(last.value, 361);
    ASSERT_TRUE(failed.finished);
    EXPECT_EQ(failed.errorAs<std::runtime_error>().value().what(), std::string("refused"));
    // One after another, all on one thread that is not the caller's.
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 20);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST(DatabaseWorker, FinishRunsWhatIsQueuedAndRefusesLaterJobs)
{
    DatabaseWorker worker;
    int ran = 0;
    // The first job holds the worker until finish() has begun, so the second one is still queued
    // then. finish() waits for the worker, so it is called from a thread of its own.
    std::promise<void> release;
    QFuture<void> held = worker.run([&ran, released = release.get_future().share()] {
        released.wait();
        ++ran;
    });
    QFuture<void> queued = worker.run([&ran] { ++ran; });
    std::thread finishing([&worker] { worker.finish(); });
    // The worker refuses new jobs once finish() has begun.
    const bool refusing = testsupport::waitUntil([&] { return worker.run([] {}).isFinished(); });
    release.set_value();
    finishing.join();
    ASSERT_TRUE(refusing) << "finish() did not begin";
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(held.isFinished() && queued.isFinished());

    QFuture<int> late = worker.run([] { return 1; });
    ASSERT_TRUE(late.isFinished());
    EXPECT_THROW(late.result(), std::logic_error);
}

} // namespace
