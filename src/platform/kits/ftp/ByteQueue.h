#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes first in, first out, in a ring that grows when a push does not fit. Not thread-safe: its owner
// guards it and decides how full it may get.
class ByteQueue {
  public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void push(const std::uint8_t* bytes, std::size_t count);
    // Moves up to maximum bytes from the front into the buffer; returns how many.
    std::size_t pop(std::uint8_t* into, std::size_t maximum);

  private:
    void grow(std::size_t capacity);

    std::vector<std::uint8_t> ring_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};
