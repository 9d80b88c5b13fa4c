#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Shared.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

void requireMainThread(const char* function) {
    if (RunLoop::main().isMainThread()) return;
    consoleLog(std::string("Fatal error: ") + function + " must run on the main thread");
    std::abort();
}

RunLoop& RunLoop::main() {
    static Shared<RunLoop> loop(new RunLoop()); // other threads may post during exit
    return *loop;
}

RunLoop::RunLoop() : owner_(std::this_thread::get_id()), clock_(std::make_shared<SystemClock>()) {}

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

TimeInterval RunLoop::now() const {
    // Any thread may ask (asyncAfter does) while the main thread puts another clock in.
    std::shared_ptr<Clock> clock;
    {
        std::lock_guard lock(mutex_);
        clock = clock_;
    }
    return clock->now();
}

void RunLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void RunLoop::addTimer(std::shared_ptr<NSTimer> timer) {
    timers_.push_back(std::move(timer));
}

std::optional<TimeInterval> RunLoop::nextTimerFireDate() {
    std::erase_if(timers_, [](const auto& timer) { return !timer->isValid(); });
    std::optional<TimeInterval> earliest;
    for (const auto& timer : timers_) {
        if (!earliest || timer->fireDate() < *earliest) earliest = timer->fireDate();
    }
    return earliest;
}

std::optional<TimeInterval> RunLoop::nextOneShotTimerFireDate() {
    if (!clock_->advancesByItself()) return std::nullopt;
    std::optional<TimeInterval> earliest;
    for (const auto& timer : timers_) {
        if (timer->isValid() && !timer->repeats() && (!earliest || timer->fireDate() < *earliest))
            earliest = timer->fireDate();
    }
    return earliest;
}

bool RunLoop::fireOneDueTimer(TimeInterval time) {
    std::erase_if(timers_, [](const auto& timer) { return !timer->isValid(); });
    // Earliest first; among equal dates, the one added first (stable order of timers_).
    auto due = std::min_element(timers_.begin(), timers_.end(), [](const auto& left, const auto& right) {
        return left->fireDate() < right->fireDate();
    });
    if (due == timers_.end() || (*due)->fireDate() > time) return false;
    std::shared_ptr<NSTimer> timer = *due;
    timer->fireFromRunLoop(time);
    return true;
}

void RunLoop::runPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    for (auto& task : batch)
        task();
    // Only what is due at this turn's time: a repeating timer reschedules past it, so this ends even when
    // the timers' own work takes longer than their period.
    const TimeInterval time = now();
    while (fireOneDueTimer(time)) {
    }
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        observers = endOfTurnObservers_;
    }
    for (const auto& observer : observers)
        observer();
}

void RunLoop::addEndOfTurnObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    endOfTurnObservers_.push_back(std::move(observer));
}

bool RunLoop::hasWorkDueNow() {
    {
        std::lock_guard lock(mutex_);
        if (!tasks_.empty()) return true;
    }
    auto next = nextTimerFireDate();
    return next && *next <= now();
}

void RunLoop::waitForWork(double maximumSeconds) {
    double seconds = maximumSeconds;
    if (clock_->advancesByItself()) {
        if (auto next = nextTimerFireDate()) seconds = std::min(seconds, std::max(0.0, *next - now()));
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::duration<double>(seconds),
                   [this] { return !tasks_.empty() || stopRequested_; });
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true) {
        runPending();
        if (predicate()) return true;
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        waitForWork(std::min(left, 0.05));
    }
}

void RunLoop::run() {
    while (true) {
        runPending();
        {
            // A stop that came before run() began counts too (another thread may get there first).
            std::lock_guard lock(mutex_);
            if (std::exchange(stopRequested_, false)) return;
        }
        waitForWork(1.0);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_one();
}
