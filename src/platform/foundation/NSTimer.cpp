#include "platform/foundation/NSTimer.h"

#include "platform/foundation/RunLoop.h"

#include <cassert>
#include <cmath>

NSTimer::NSTimer(TimeInterval interval, bool repeats, Block block, TimeInterval fireDate)
    : interval_(interval), repeats_(repeats), block_(std::move(block)), fireDate_(fireDate) {}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(TimeInterval interval, bool repeats,
                                                                 Block block) {
    ASSERT_MAIN_THREAD();
    // A period too short for the clock to move (or NaN) would fire for ever; as on the phone, anything
    // below 0.1 ms is 0.1 ms.
    if (!(interval >= minimumInterval)) interval = minimumInterval;
    RunLoop& loop = RunLoop::main();
    std::shared_ptr<NSTimer> timer(new NSTimer(interval, repeats, std::move(block), loop.now() + interval));
    loop.addTimer(timer);
    return timer;
}

void NSTimer::fire() {
    if (!valid_) return;
    auto keepAlive = shared_from_this();
    block_(*this);
    if (!repeats_) valid_ = false;
}

void NSTimer::fireFromRunLoop(TimeInterval now) {
    if (!valid_) return;
    auto keepAlive = shared_from_this();
    if (repeats_) {
        const double beats = std::floor((now - fireDate_) / interval_) + 1;
        fireDate_ += beats * interval_;
    } else {
        valid_ = false;
    }
    block_(*this);
}
