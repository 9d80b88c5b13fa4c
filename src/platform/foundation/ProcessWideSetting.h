#pragma once

#include <mutex>
#include <utility>

// A setting the whole process reads and a test may replace (a limit it lowers and puts back): read and
// replaced whole, under a lock, from any thread. Held in a Shared, so worker threads may still read it
// while the process ends.
template <class T> class ProcessWideSetting {
  public:
    T current() {
        std::lock_guard lock(mutex_);
        return value_;
    }
    // Returns the value it replaces.
    T replace(T value) {
        std::lock_guard lock(mutex_);
        return std::exchange(value_, std::move(value));
    }

  private:
    std::mutex mutex_;
    T value_{};
};
