// The compute threads hand out every index of a range exactly once, in chunks of at least the
// asked size, for any count of threads, and stay usable call after call, with their workers kept
// awake between calls or not; a call from inside a chunk runs inline instead of waiting for
// threads that are busy with the outer call.
#include "recognition/engine/ComputePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

using namespace parakeet;

TEST(ComputePoolTest, RunsEveryIndexOnceInChunksOfAtLeastTheGrain)
{
    struct Case {
        int count;
        int grain;
    };
    const std::vector<Case> cases = {{1, 1}, {7, 1}, {7, 4}, {100, 1}, {125, 8}, {1000, 3}};
    for (const int threads : {1, 2, 5}) {
        ComputePool pool(threads);
        for (int round = 0; round < 50; ++round) {
            // Every other round holds the workers awake; the rounds after one let them sleep again.
            std::optional<ComputePool::Busy> keptAwake;
            if (round % 2 == 1)
                keptAwake.emplace(pool);
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message() << c.count << " by " << c.grain << " on " << threads << " threads"
                                                  << (keptAwake ? ", kept awake" : ""));
                std::vector<std::atomic<int>> visits(static_cast<std::size_t>(c.count));
                std::atomic<int> shortChunks{0};
                pool.parallelFor(c.count, [&](int begin, int end) {
                    if (end - begin < c.grain && end != c.count)
                        ++shortChunks;
                    for (int i = begin; i < end; ++i)
                        ++visits[static_cast<std::size_t>(i)];
                }, c.grain);
                for (int i = 0; i < c.count; ++i)
                    ASSERT_EQ(visits[static_cast<std::size_t>(i)].load(), 1) << i;
                EXPECT_EQ(shortChunks.load(), 0);
            }
        }
    }
}

TEST(ComputePoolTest, ACallFromInsideAChunkRunsInline)
{
    ComputePool pool(4);
    std::vector<std::atomic<int>> visits(64 * 64);
    pool.parallelFor(64, [&](int begin, int end) {
        for (int outer = begin; outer < end; ++outer) {
            pool.parallelFor(64, [&](int first, int last) {
                for (int inner = first; inner < last; ++inner)
                    ++visits[static_cast<std::size_t>(outer * 64 + inner)];
            });
        }
    });
    for (std::size_t i = 0; i < visits.size(); ++i)
        ASSERT_EQ(visits[i].load(), 1) << i;
}
