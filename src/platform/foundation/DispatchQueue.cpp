#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class MainQueue final : public DispatchQueue {
  public:
    MainQueue() : DispatchQueue("com.apple.main-thread") {}
    void async(std::function<void()> work) override { RunLoop::main().post(std::move(work)); }
};

// Worker threads live as long as the process; the pool is Shared so late work at exit is safe.
class ThreadPool {
  public:
    ThreadPool() {
        const unsigned count = std::max(4u, std::thread::hardware_concurrency());
        for (unsigned index = 0; index < count; ++index)
            std::thread([this] { work(); }).detach();
    }
    void submit(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            ++unfinished_;
        }
        ready_.notify_one();
    }
    bool waitUntilIdle(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (unfinished_ == 0) return true;
        idle_.wait_for(lock, limit, [this] { return unfinished_ == 0; });
        return false;
    }

  private:
    void work() {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
            task = nullptr; // what the task captured goes before it counts as finished
            std::lock_guard lock(mutex_);
            if (--unfinished_ == 0) idle_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    std::size_t unfinished_ = 0; // queued or running
};

class GlobalQueue final : public DispatchQueue {
  public:
    GlobalQueue(std::string label, ThreadPool& pool) : DispatchQueue(std::move(label)), pool_(pool) {}
    void async(std::function<void()> work) override { pool_.submit(std::move(work)); }

  private:
    ThreadPool& pool_;
};

} // namespace

DispatchQueue& DispatchQueue::main() {
    static Shared<MainQueue> queue;
    return *queue;
}

namespace {
ThreadPool& globalPool() {
    static Shared<ThreadPool> pool;
    return *pool;
}
} // namespace

bool DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::milliseconds limit) {
    return globalPool().waitUntilIdle(limit);
}

DispatchQueue& DispatchQueue::global(QualityOfService quality) {
    ThreadPool* pool = &globalPool();
    static GlobalQueue* queues[] = {
        new GlobalQueue("global.userInteractive", *pool), new GlobalQueue("global.userInitiated", *pool),
        new GlobalQueue("global.default", *pool),         new GlobalQueue("global.utility", *pool),
        new GlobalQueue("global.background", *pool),
    };
    return *queues[static_cast<int>(quality)];
}

void DispatchQueue::asyncAfter(TimeInterval seconds, std::function<void()> work) {
    // The delay is measured on the main run loop's clock, so a manual clock drives it in tests.
    RunLoop& loop = RunLoop::main();
    const TimeInterval due = loop.now() + seconds;
    loop.post([this, &loop, due, work = std::move(work)]() mutable {
        NSTimer::scheduledTimerWithTimeInterval(due - loop.now(), false,
                                                [this, work = std::move(work)](NSTimer&) { async(work); });
    });
}
