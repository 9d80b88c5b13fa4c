#pragma once

#include <cstdint>

// Tells the time a recording's clock must leave out because the process was stopped (Ctrl-Z, then fg)
// from a main thread that was merely late (whose capture went on), whatever the order in which the two are
// seen: the continuation is counted by a signal handler that may run on another thread before or after the
// late tick. A late tick's lateness is left out at once and held; it stays out when a continuation is
// counted by the next tick or pause (one continuation for one lateness: the held one, unless that tick's
// own lateness is longer, since every tick is a little late), and is given back otherwise, so
// the clock shows no stopped time, never goes back, and a busy main thread's clock catches up a tick later.
// Main thread.
class StoppedTime {
  public:
    // Counts continuations from now on. A lateness still held keeps the count it began with, so a
    // continuation counted after a pause still pairs with it.
    void begin();
    // A tick or a pause that came `lateness` seconds (0 or more) past the tick's due time: the seconds to
    // take off the recorded time now (less than 0: held time given back).
    double settle(double lateness);

  private:
    std::uint64_t continuationsSeen_ = 0;
    double held_ = 0;
};
