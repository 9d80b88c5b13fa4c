#pragma once

#include "platform/foundation/Clock.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class NSTimer;

// The main run loop: every screen, timer and UI object lives on the thread that made it (the process's
// main thread). Other threads hand work to it with post(); timers are added and fired on it.
//
// Protocol: RunLoop::main() is first called on the main thread. Timers are added, fired and invalidated
// on the main thread only. runPending() does what is due now and returns; runUntil() and run() wait for
// work in between.
class RunLoop {
  public:
    static RunLoop& main();

    bool isMainThread() const { return std::this_thread::get_id() == owner_; }

    // setClock on the main thread only; now() from any thread.
    void setClock(std::shared_ptr<Clock> clock);
    TimeInterval now() const;

    // Thread-safe. Tasks posted from one thread run in the order they were posted.
    void post(std::function<void()> task);

    void addTimer(std::shared_ptr<NSTimer> timer);
    // The earliest fire date among valid timers.
    std::optional<TimeInterval> nextTimerFireDate();
    // The earliest fire date among valid timers that fire once (a delayed step, not a ticking display);
    // none when the clock does not move by itself, as such a timer would never come due while waiting.
    std::optional<TimeInterval> nextOneShotTimerFireDate();

    // Work run on the main thread at the end of every turn, after its tasks and timers (the interface lays
    // itself out there, before anyone sees it). Added from any thread, kept for the life of the process.
    void addEndOfTurnObserver(std::function<void()> observer);
    // True while tasks are posted and not run yet, or a timer is due at the clock's time. Main thread only.
    bool hasWorkDueNow();

    // Runs the tasks posted so far and every timer due at the clock's time, then the end-of-turn
    // observers, then returns.
    void runPending();
    // Runs until predicate holds or timeoutSeconds of real time have passed; true when it held.
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);
    // Runs until stop() is called (from any thread); a stop made while it was not running ends the next run.
    void run();
    void stop();

  private:
    RunLoop();
    bool fireOneDueTimer(TimeInterval time);
    void waitForWork(double maximumSeconds);

    std::thread::id owner_;
    std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::shared_ptr<NSTimer>> timers_;
    std::vector<std::function<void()>> endOfTurnObservers_;
    bool stopRequested_ = false;
};

// UI code checks, in every build, that it runs on the main thread instead of re-posting silently: off it,
// the process stops with a "Fatal error:" console line naming the function.
void requireMainThread(const char* function);
#define ASSERT_MAIN_THREAD() requireMainThread(__func__)
