#pragma once

#include <functional>
#include <memory>

// A block of work that can be cancelled before it runs: schedule perform() (DispatchQueue::asyncAfter)
// and keep the item; cancel() makes the scheduled perform() do nothing. Main thread only.
class DispatchWorkItem {
  public:
    explicit DispatchWorkItem(std::function<void()> work) : work_(std::move(work)) {}

    void perform() {
        if (cancelled_ || !work_) return;
        auto work = std::move(work_);
        work_ = nullptr;
        work();
    }
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    // Neither run nor cancelled yet.
    bool isPending() const { return !cancelled_ && work_ != nullptr; }

  private:
    std::function<void()> work_;
    bool cancelled_ = false;
};
