#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// One unit of work for an NSOperationQueue. Subclasses override main() and look at isCancelled() to stop
// early. Protocol: start() runs once (the queue calls it); cancel() may come from any thread at any time;
// waitUntilFinished() returns once main() has returned (at once for an operation already finished).
class NSOperation : public std::enable_shared_from_this<NSOperation> {
  public:
    virtual ~NSOperation() = default;

    void start();
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const;
    void waitUntilFinished();

    // Runs on the operation's thread right after main() has returned.
    std::function<void()> completionBlock;

  protected:
    virtual void main() {}

  private:
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    mutable std::mutex mutex_;
    std::condition_variable finishedCondition_;
    bool finished_ = false;
};

class NSBlockOperation final : public NSOperation {
  public:
    explicit NSBlockOperation(std::function<void()> block) : block_(std::move(block)) {}

  protected:
    void main() override { block_(); }

  private:
    std::function<void()> block_;
};
