#pragma once

#include "platform/foundation/NSOperation.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

// Runs operations on threads of their own, at most maxConcurrentOperationCount at a time (unbounded by
// default), in the order they were added. The main queue runs them on the main run loop instead.
// Destroying a queue waits for the operations it holds, except when one of them destroys it: they then
// finish on their own.
class NSOperationQueue {
  public:
    static constexpr int defaultMaxConcurrentOperationCount = -1;

    NSOperationQueue();
    ~NSOperationQueue();
    NSOperationQueue(const NSOperationQueue&) = delete;
    NSOperationQueue& operator=(const NSOperationQueue&) = delete;

    static NSOperationQueue& mainQueue();

    void addOperation(std::shared_ptr<NSOperation> operation);
    void addOperationWithBlock(std::function<void()> block);
    void setMaxConcurrentOperationCount(int count);
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();
    // Operations added and not finished yet.
    std::size_t operationCount() const;

    std::string name;

  private:
    struct State;
    explicit NSOperationQueue(bool runsOnMainThread);
    static void startReadyOperations(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};
