#pragma once

#include <atomic>

// Seconds on a monotonic time line. The main run loop takes its time from a Clock it is given, so tests
// can move time forward without waiting.
using TimeInterval = double;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual TimeInterval now() const = 0;
    // True when time moves by itself, so sleeping until a timer is due makes sense.
    virtual bool advancesByItself() const = 0;
};

class SystemClock final : public Clock {
  public:
    TimeInterval now() const override;
    bool advancesByItself() const override { return true; }
};

// Time that moves only when told to. Set it from the main thread; other threads may read it.
class ManualClock final : public Clock {
  public:
    TimeInterval now() const override { return now_.load(); }
    bool advancesByItself() const override { return false; }
    void setNow(TimeInterval now) { now_.store(now); }

  private:
    std::atomic<TimeInterval> now_{1000.0};
};
