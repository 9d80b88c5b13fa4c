#pragma once

#include "support/ManualTime.h"

#include <functional>
#include <gtest/gtest.h>

// The one wait of the cloud screen tests, whose screens keep their timers on the manual clock while their
// network work answers on real threads. Runs the main run loop until the predicate holds, at most 20 s of
// real time:
// - while work is out (workIdle is false or not given, a global queue is busy, or the main loop has work
//   due), real time passes for it in short steps, and the clock moves 10 ms per 50 ms of them;
// - once all is idle, the clock moves straight on to the next timer (100 ms at most when none is set), so
//   a screen's delays pass without waiting for them.
// workIdle tells whether the screens' own network work is idle (for FTP: no network operation counted).
testing::AssertionResult runUntilWithManualClock(ManualTime& time, const std::function<bool()>& predicate,
                                                 const std::function<bool()>& workIdle = {});
