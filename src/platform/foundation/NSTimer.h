#pragma once

#include "platform/foundation/Clock.h"

#include <functional>
#include <memory>

// A timer on the main run loop. Fires on the main thread; a repeating timer keeps its rhythm and skips
// the beats it missed. A timer whose weak target is gone invalidates itself instead of firing.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
  public:
    using Block = std::function<void(NSTimer& timer)>;
    // Shorter intervals, negative ones and NaN are taken as this.
    static constexpr TimeInterval minimumInterval = 0.0001;

    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(TimeInterval interval, bool repeats,
                                                                   Block block);

    template <class Target>
    static std::shared_ptr<NSTimer>
    scheduledTimerWithTimeInterval(TimeInterval interval, std::weak_ptr<Target> target,
                                   void (Target::*selector)(NSTimer&), bool repeats) {
        return scheduledTimerWithTimeInterval(interval, repeats, [target, selector](NSTimer& timer) {
            if (auto strong = target.lock()) {
                ((*strong).*selector)(timer);
            } else {
                timer.invalidate();
            }
        });
    }

    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    TimeInterval timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    TimeInterval fireDate() const { return fireDate_; }
    // Fires now, outside the schedule; a non-repeating timer is then invalid.
    void fire();

    // Called by the run loop when the fire date has come.
    void fireFromRunLoop(TimeInterval now);

  private:
    NSTimer(TimeInterval interval, bool repeats, Block block, TimeInterval fireDate);

    TimeInterval interval_;
    bool repeats_;
    Block block_;
    TimeInterval fireDate_;
    bool valid_ = true;
};
