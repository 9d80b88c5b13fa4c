#pragma once

#include <cstddef>
#include <sched.h>
#include <string>

// Pins this process, and every process it starts from then on, to the first that-many cores it may run
// on (as `taskset` would), so our side and the peer run on the same cores; all of them when there are
// fewer. The cores it had come back when this object goes.
class PinnedCores {
  public:
    explicit PinnedCores(std::size_t count);
    ~PinnedCores();
    PinnedCores(const PinnedCores&) = delete;
    PinnedCores& operator=(const PinnedCores&) = delete;

    std::size_t count() const { return count_; }
    // The cores as taskset lists them, e.g. "0-7" or "0,2".
    const std::string& list() const { return list_; }

  private:
    cpu_set_t before_;
    std::size_t count_ = 0;
    std::string list_;
};
