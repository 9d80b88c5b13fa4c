#pragma once

#include "platform/foundation/Data.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

// The ordered array of captured PCM chunks between the capture thread and the encode operation, guarded
// by its own lock. Each call holds the lock only for itself; no other lock is taken while it is held.
class ChunkArray {
  public:
    void addObject(Data chunk);
    // The oldest chunk, taken out of the array; none when it is empty.
    std::optional<Data> removeFirstObject();
    void removeAllObjects();
    std::size_t count() const;

  private:
    mutable std::mutex mutex_;
    std::deque<Data> chunks_;
};
