#include "platform/foundation/ConcurrentPerform.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

TEST(ConcurrentPerformTest, RunsEveryIterationOnceBeforeItReturns) {
    for (std::size_t iterations : {0u, 1u, 3u, 100u}) {
        std::vector<std::atomic<int>> runs(iterations);
        concurrentPerform(iterations, [&](std::size_t index) { ++runs[index]; });
        for (std::size_t index = 0; index < iterations; ++index)
            EXPECT_EQ(runs[index].load(), 1) << index << " of " << iterations;
    }
}

// Every worker of the global queues busy with a call of its own: each caller does the iterations no
// worker is free to take, so none waits for work that cannot start.
TEST(ConcurrentPerformTest, FromEveryGlobalWorkerAtOnceEnds) {
    const std::size_t callers = 4 * std::max<std::size_t>(8, activeProcessorCount());
    auto finished = std::make_shared<std::atomic<std::size_t>>(0);
    auto iterationsRun = std::make_shared<std::atomic<std::size_t>>(0);
    for (std::size_t caller = 0; caller < callers; ++caller) {
        DispatchQueue::global().async([finished, iterationsRun] {
            concurrentPerform(16, [&](std::size_t) { ++*iterationsRun; });
            ++*finished;
        });
    }
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return finished->load() == callers; }, 20));
    EXPECT_EQ(iterationsRun->load(), callers * 16);
}

TEST(ConcurrentPerformTest, ActiveProcessorCountIsAtLeastOne) {
    EXPECT_GE(activeProcessorCount(), 1u);
}

} // namespace
