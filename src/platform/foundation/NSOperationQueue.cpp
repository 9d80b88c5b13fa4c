/*
 * Schedules operations through a shared State that holds the waiting and running lists under one
 * mutex. Each addition, limit change and finished operation calls startReadyOperations. That call
 * moves operations from waiting to running while there is room under the limit. Each started
 * operation runs on a detached thread, or is posted to the main run loop for the main queue. A
 * started operation holds the State through a shared pointer, so the State outlives a destroyed
 * queue object.
 */
#include "platform/foundation/NSOperationQueue.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

struct NSOperationQueue::State {
    bool runsOnMainThread = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<NSOperation>> waiting;
    std::vector<std::shared_ptr<NSOperation>> running;
    int maxConcurrent = defaultMaxConcurrentOperationCount;
};

namespace {
// The queue whose operation this thread is running, if any.
thread_local const void* queueOfRunningOperation = nullptr;
} // namespace

NSOperationQueue::NSOperationQueue() : NSOperationQueue(false) {}

NSOperationQueue::NSOperationQueue(bool runsOnMainThread) : state_(std::make_shared<State>()) {
    state_->runsOnMainThread = runsOnMainThread;
}

NSOperationQueue::~NSOperationQueue() {
    // Destroyed from one of its own operations, waiting would wait for that operation itself: the
    // operations then finish on their own (each holds the queue's state).
    if (state_->runsOnMainThread || queueOfRunningOperation == state_.get()) return;
    waitUntilAllOperationsAreFinished();
}

NSOperationQueue& NSOperationQueue::mainQueue() {
    static Shared<NSOperationQueue> queue(new NSOperationQueue(true));
    return *queue;
}

void NSOperationQueue::addOperation(std::shared_ptr<NSOperation> operation) {
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting.push_back(std::move(operation));
    }
    startReadyOperations(state_);
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(std::make_shared<NSBlockOperation>(std::move(block)));
}

void NSOperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard lock(state_->mutex);
        state_->maxConcurrent = count;
    }
    startReadyOperations(state_);
}

void NSOperationQueue::startReadyOperations(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    while (!state->waiting.empty() &&
           (state->maxConcurrent < 0 || static_cast<int>(state->running.size()) < state->maxConcurrent)) {
        auto operation = state->waiting.front();
        state->waiting.pop_front();
        state->running.push_back(operation);
        auto run = [state, operation] {
            // The thread's previous value is put back afterwards, so later work on the same
            // thread, such as on the main run loop, is not taken for this queue's.
            const void* outer = std::exchange(queueOfRunningOperation, state.get());
            operation->start();
            queueOfRunningOperation = outer;
            {
                std::lock_guard finishedLock(state->mutex);
                std::erase(state->running, operation);
            }
            // The notification wakes waitUntilAllOperationsAreFinished, and the following call
            // fills the freed slot from the waiting list.
            state->changed.notify_all();
            startReadyOperations(state);
        };
        if (state->runsOnMainThread) {
            RunLoop::main().post(run);
        } else {
            std::thread(run).detach();
        }
    }
}

void NSOperationQueue::cancelAllOperations() {
    std::lock_guard lock(state_->mutex);
    // Cancelling only sets each operation's flag. Waiting operations still leave the list and
    // start, and start then skips their main.
    for (auto& operation : state_->waiting)
        operation->cancel();
    for (auto& operation : state_->running)
        operation->cancel();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(state_->mutex);
    // Waits until both lists are empty, including operations added while it waits.
    state_->changed.wait(lock, [this] { return state_->waiting.empty() && state_->running.empty(); });
}

std::size_t NSOperationQueue::operationCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting.size() + state_->running.size();
}
