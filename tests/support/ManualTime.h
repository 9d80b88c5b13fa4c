#pragma once

#include "platform/foundation/Clock.h"

#include <memory>

// Puts a manual clock under the main run loop for the life of the object, then the system clock back.
// advance() moves time forward timer by timer, so timers fire in due order and a repeating timer fires
// once per period, without anyone waiting.
class ManualTime {
  public:
    ManualTime();
    ~ManualTime();
    ManualTime(const ManualTime&) = delete;
    ManualTime& operator=(const ManualTime&) = delete;

    void advance(TimeInterval seconds);
    // Moves time on without running anything, as a process that was stopped finds it moved on.
    void jump(TimeInterval seconds) { clock_->setNow(clock_->now() + seconds); }
    TimeInterval now() const { return clock_->now(); }

  private:
    std::shared_ptr<ManualClock> clock_;
};
