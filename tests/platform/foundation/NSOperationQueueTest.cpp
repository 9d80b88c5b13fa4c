/*
 * Tests for NSOperationQueue. A queue limited to one operation must run its operations strictly
 * one after another, and waitUntilAllOperationsAreFinished must return only once all of them have
 * finished. A cancelled operation must reach finished without running its block. An operation may
 * delete the queue that runs it. CountingOperation detects overlap by sharing two atomics across
 * every instance: one counts operations inside main, the other keeps the highest count seen.
 */
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class CountingOperation : public NSOperation {
  public:
    explicit CountingOperation(std::atomic<int>& running, std::atomic<int>& mostAtOnce)
        : running_(running), mostAtOnce_(mostAtOnce) {}

  protected:
    void main() override {
        // Raise mostAtOnce to now unless it is already at least now. compare_exchange_weak reloads
        // seen on failure, so with now 2 and seen 1 it stores 2, and with now 1 and seen 2 the
        // loop stops without storing.
        const int now = ++running_;
        int seen = mostAtOnce_.load();
        while (now > seen && !mostAtOnce_.compare_exchange_weak(seen, now)) {
        }
        // Stay inside main a moment longer, so that if two operations were allowed to run together
        // the counters would record the overlap.
        std::this_thread::yield();
        --running_;
    }

  private:
    std::atomic<int>& running_;
    std::atomic<int>& mostAtOnce_;
};

TEST(NSOperationQueueConcurrencyTest, SerialQueueRunsOneAtATimeAndWaits) {
    std::atomic<int> running{0}, mostAtOnce{0};
    NSOperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::vector<std::shared_ptr<NSOperation>> operations;
    for (int index = 0; index < 20; ++index) {
        operations.push_back(std::make_shared<CountingOperation>(running, mostAtOnce));
        queue.addOperation(operations.back());
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_EQ(queue.operationCount(), 0u);
    for (auto& operation : operations)
        EXPECT_TRUE(operation->isFinished());
}

TEST(NSOperationQueueConcurrencyTest, CancelledOperationSkipsMainButFinishes) {
    std::atomic<bool> ran{false};
    auto operation = std::make_shared<NSBlockOperation>([&] { ran = true; });
    operation->cancel();
    NSOperationQueue queue;
    queue.addOperation(operation);
    // Returns only because a cancelled operation still becomes finished once the queue reaches it.
    operation->waitUntilFinished();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(operation->isCancelled());
}

TEST(NSOperationQueueConcurrencyTest, AnOperationMayDestroyItsOwnQueue) {
    auto* queue = new NSOperationQueue();
    queue->setMaxConcurrentOperationCount(1);
    std::atomic<bool> bothAdded{false};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> laterRan{false};
    queue->addOperationWithBlock([&] {
        // Spin until the second operation is added, so the delete happens while that operation is
        // still queued behind this one.
        while (!bothAdded)
            std::this_thread::yield();
        delete queue;
        destroyed = true;
    });
    queue->addOperationWithBlock([&] { laterRan = true; });
    bothAdded = true;
    // Pumps the main run loop for up to 5 seconds; the message shows which of the two outcomes is
    // missing.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return destroyed && laterRan; }, 5))
        << "destroyed " << destroyed << ", later operation ran " << laterRan;
}

} // namespace
