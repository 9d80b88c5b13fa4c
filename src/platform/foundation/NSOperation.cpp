/*
 * Runs main unless the operation is cancelled, and then the completion block, which runs even when
 * main was skipped. Only afterwards is the operation marked finished and every waiter woken.
 */
#include "platform/foundation/NSOperation.h"

void NSOperation::start() {
    executing_.store(true);
    if (!isCancelled()) main();
    executing_.store(false);
    if (completionBlock) completionBlock();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    finishedCondition_.notify_all();
}

bool NSOperation::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void NSOperation::waitUntilFinished() {
    std::unique_lock lock(mutex_);
    finishedCondition_.wait(lock, [this] { return finished_; });
}
