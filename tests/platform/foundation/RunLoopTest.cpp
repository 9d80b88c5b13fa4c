/*
 * Tests for the main RunLoop, NSTimer and DispatchQueue. ManualTime puts a manual clock into the
 * shared main loop, and advance() fires whatever falls due without real waiting. Timers fire in
 * due order, repeat once per period, are raised to a minimum interval, and invalidate themselves
 * when their target is gone. Work from other threads and global queues runs on the main thread in
 * per-thread order. A stop may come before run, and the clock may be replaced while other threads
 * read it.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSTimer.h"
#include "support/ManualTime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(RunLoopTest, TimersFireInDueOrderWithoutWaiting) {
    ManualTime time;
    std::vector<std::string> fired;
    // Scheduled out of due order, so the order of firing shows that timers are sorted by due time.
    auto late =
        NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer&) { fired.push_back("1.0"); });
    auto early =
        NSTimer::scheduledTimerWithTimeInterval(0.02, false, [&](NSTimer&) { fired.push_back("0.02"); });
    auto middle =
        NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer&) { fired.push_back("0.5"); });

    // At 0.4 seconds only the 0.02 timer is due; at 1.0 the other two follow in due order.
    time.advance(0.4);
    EXPECT_EQ(fired, (std::vector<std::string>{"0.02"}));
    time.advance(0.6);
    EXPECT_EQ(fired, (std::vector<std::string>{"0.02", "0.5", "1.0"}));
    // A non-repeating timer is invalid once it has fired.
    EXPECT_FALSE(late->isValid());
}

TEST(RunLoopTest, RepeatingTimerFiresOncePerPeriodUntilInvalidated) {
    ManualTime time;
    int clockTicks = 0;
    int meterTicks = 0;
    auto clock = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer&) { ++clockTicks; });
    auto meter = NSTimer::scheduledTimerWithTimeInterval(0.1, true, [&](NSTimer& timer) {
        if (++meterTicks == 25) timer.invalidate();
    });

    // Over 3.05 seconds the 1.0 clock ticks 3 times; the 0.1 meter would tick 30 times but stops
    // itself at 25.
    time.advance(3.05);
    EXPECT_EQ(clockTicks, 3);
    EXPECT_EQ(meterTicks, 25);
    clock->invalidate();
    time.advance(5);
    EXPECT_EQ(clockTicks, 3);
}

TEST(RunLoopTest, IntervalsTooShortForTheClockAreRaisedSoTheLoopReturns) {
    ManualTime time;
    for (const double interval : {1e-15, std::numeric_limits<double>::quiet_NaN(), 0.0, -1.0}) {
        int fired = 0;
        auto timer = NSTimer::scheduledTimerWithTimeInterval(interval, true, [&](NSTimer&) { ++fired; });
        // NaN, zero, negative and tiny intervals all become 0.0001 seconds.
        ASSERT_EQ(timer->timeInterval(), 0.0001) << interval; // else the loop below would never return
        time.advance(0.001);
        // 0.001 / 0.0001 gives 10 firings, with one of slack for floating-point rounding of the
        // due times.
        EXPECT_NEAR(fired, 10, 1) << interval;
        timer->invalidate();
    }
}

// Time that moves on a millisecond each time it is read, as it does when timers' work is slow.
class RacingClock final : public Clock {
  public:
    // Each read adds a millisecond, so a 0.0001-second timer is always overdue again after firing.
    TimeInterval now() const override { return now_ += 0.001; }
    bool advancesByItself() const override { return true; }

  private:
    // Mutable so that the const now() can move it; atomic because other threads may read the
    // clock.
    mutable std::atomic<TimeInterval> now_{1000.0};
};

TEST(RunLoopTest, ATurnFiresWhatWasDueWhenItBeganEvenWhenTimersAreSlowerThanTheirPeriod) {
    RunLoop::main().setClock(std::make_shared<RacingClock>());
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.0001, true, [&](NSTimer& self) {
        if (++fired == 1000) self.invalidate(); // a loop that never returns stops here
    });
    // Each turn fires only what was due when it began, so two turns give at most two firings.
    // Without that rule the first turn would loop until the 1000th call invalidates the timer.
    RunLoop::main().runPending();
    RunLoop::main().runPending();
    EXPECT_LE(fired, 2);
    timer->invalidate();
    // The main loop is shared, so the system clock is put back for the tests that follow.
    RunLoop::main().setClock(std::make_shared<SystemClock>());
}

TEST(RunLoopDeathTest, InterfaceWorkOffTheMainThreadStopsTheProcessInEveryBuild) {
    // The threadsafe style re-runs the test binary for the death check, which matters once other
    // threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        std::thread([] { NSTimer::scheduledTimerWithTimeInterval(1, false, [](NSTimer&) {}); }).join(),
        "Fatal error: .* must run on the main thread");
}

struct Ticker {
    int ticks = 0;
    void tick(NSTimer&) { ++ticks; }
};

TEST(RunLoopTest, TimerWithGoneTargetInvalidatesItself) {
    ManualTime time;
    auto ticker = std::make_shared<Ticker>();
    auto timer =
        NSTimer::scheduledTimerWithTimeInterval(0.1, std::weak_ptr<Ticker>(ticker), &Ticker::tick, true);
    time.advance(0.25);
    // With a 0.1 period, 0.25 seconds covers the firings at 0.1 and 0.2.
    EXPECT_EQ(ticker->ticks, 2);
    ticker.reset();
    time.advance(0.1);
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoopTest, AsyncAfterWaitsOnTheRunLoopClock) {
    ManualTime time;
    bool ran = false;
    DispatchQueue::main().asyncAfter(2.0, [&] { ran = true; });
    time.advance(1.9);
    EXPECT_FALSE(ran);
    time.advance(0.2);
    EXPECT_TRUE(ran);
}

TEST(RunLoopConcurrencyTest, MainQueueRunsWorkOnMainThreadInPerThreadOrder) {
    constexpr int threadCount = 4;
    constexpr int tasksPerThread = 500;
    std::map<int, std::vector<int>> received; // touched on the main thread only
    int offMainThread = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&, thread] {
            for (int task = 0; task < tasksPerThread; ++task) {
                DispatchQueue::main().async([&, thread, task] {
                    if (!RunLoop::main().isMainThread()) ++offMainThread;
                    received[thread].push_back(task);
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Pumps the main loop for up to 10 seconds until all 2000 tasks have arrived.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            std::size_t total = 0;
            for (const auto& [thread, tasks] : received)
                total += tasks.size();
            return total == threadCount * tasksPerThread;
        },
        10));
    EXPECT_EQ(offMainThread, 0);
    for (const auto& [thread, tasks] : received) {
        for (int task = 0; task < tasksPerThread; ++task)
            ASSERT_EQ(tasks[task], task) << "thread " << thread;
    }
}

TEST(RunLoopConcurrencyTest, GlobalQueueWorkComesBackToMain) {
    std::atomic<bool> ranOffMain{false};
    bool cameBack = false;
    DispatchQueue::global(QualityOfService::userInitiated).async([&] {
        ranOffMain = !RunLoop::main().isMainThread();
        DispatchQueue::main().async([&] { cameBack = RunLoop::main().isMainThread(); });
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return cameBack; }, 10));
    EXPECT_TRUE(ranOffMain);
}

TEST(RunLoopConcurrencyTest, StopThatComesBeforeRunEndsTheRun) {
    // The device's reader thread may reach the end of its input, and stop the loop, before the main
    // thread has entered run().
    std::thread([] { RunLoop::main().stop(); }).join();
    std::atomic<bool> returned{false};
    std::atomic<bool> rescued{false};
    // Stops the loop after about 2 seconds (200 waits of 10 ms), so a failure reports rescued
    // instead of hanging.
    std::thread watchdog([&] {
        for (int wait = 0; wait < 200 && !returned; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned) {
            rescued = true;
            RunLoop::main().stop();
        }
    });
    RunLoop::main().run();
    returned = true;
    watchdog.join();
    EXPECT_FALSE(rescued) << "run() ignored the stop that came first";
}

TEST(RunLoopConcurrencyTest, ClockIsReadFromOtherThreadsWhileTestsReplaceIt) {
    // asyncAfter from a worker reads the run loop's clock; a test may put a manual clock in meanwhile.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        while (!done)
            (void)RunLoop::main().now();
    });
    // Each ManualTime built and destroyed swaps the main loop's clock while the worker keeps
    // reading it.
    for (int round = 0; round < 200; ++round)
        ManualTime time;
    done = true;
    worker.join();
}

} // namespace
