#include "support/ManualClockWait.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr double busyRealStep = 0.05;
constexpr double busyClockStep = 0.01;
constexpr double idleClockStepLimit = 0.1;
// Even while idle, threads get a moment to post what they have finished before the clock moves on.
constexpr double idleRealStep = 0.001;

bool allIdle(const std::function<bool()>& workIdle) {
    return workIdle && workIdle() && DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::milliseconds(0)) &&
           !RunLoop::main().hasWorkDueNow();
}

} // namespace

testing::AssertionResult runUntilWithManualClock(ManualTime& time, const std::function<bool()>& predicate,
                                                 const std::function<bool()>& workIdle) {
    RunLoop& loop = RunLoop::main();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (allIdle(workIdle)) {
            if (loop.runUntil(predicate, idleRealStep)) return testing::AssertionSuccess();
            const auto next = loop.nextTimerFireDate();
            time.advance(next ? std::clamp(*next - time.now(), 0.0, idleClockStepLimit) : idleClockStepLimit);
        } else {
            if (loop.runUntil(predicate, busyRealStep)) return testing::AssertionSuccess();
            time.advance(busyClockStep);
        }
        if (predicate()) return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "not within 20 s";
}
