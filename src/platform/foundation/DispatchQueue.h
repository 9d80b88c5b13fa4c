#pragma once

#include "platform/foundation/Clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

enum class QualityOfService { userInteractive, userInitiated, defaultQoS, utility, background };

// Where work runs: the main queue (the main run loop) or a global queue (a small shared thread pool).
// Global queues run their work concurrently; the quality of service is recorded but does not reorder.
class DispatchQueue {
  public:
    static DispatchQueue& main();
    static DispatchQueue& global(QualityOfService quality = QualityOfService::defaultQoS);

    virtual ~DispatchQueue() = default;
    virtual void async(std::function<void()> work) = 0;
    // Runs work after the given seconds on the main run loop's clock.
    void asyncAfter(TimeInterval seconds, std::function<void()> work);

    // Blocks until no global queue has work queued or running, or until the wall-clock limit passes.
    // True when the global queues were idle already (nothing was waited for). For a caller that shows
    // the results of background work as soon as they are in, such as the device before it prints.
    static bool waitUntilGlobalQueuesIdle(std::chrono::milliseconds limit);

    const std::string& label() const { return label_; }

  protected:
    explicit DispatchQueue(std::string label) : label_(std::move(label)) {}

  private:
    std::string label_;
};
