#include "platform/kits/ftp/ByteQueue.h"

#include <algorithm>
#include <cstring>

void ByteQueue::grow(std::size_t capacity) {
    std::vector<std::uint8_t> larger(capacity);
    const std::size_t count = size_;
    pop(larger.data(), count); // unwraps the ring into the front of the larger one
    ring_.swap(larger);
    head_ = 0;
    size_ = count;
}

void ByteQueue::push(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    if (size_ + count > ring_.size()) grow(std::max(size_ + count, ring_.size() * 2));
    const std::size_t tail = (head_ + size_) % ring_.size();
    const std::size_t first = std::min(count, ring_.size() - tail);
    std::memcpy(ring_.data() + tail, bytes, first);
    std::memcpy(ring_.data(), bytes + first, count - first);
    size_ += count;
}

std::size_t ByteQueue::pop(std::uint8_t* into, std::size_t maximum) {
    const std::size_t count = std::min(maximum, size_);
    if (count == 0) return 0;
    const std::size_t first = std::min(count, ring_.size() - head_);
    std::memcpy(into, ring_.data() + head_, first);
    std::memcpy(into + first, ring_.data(), count - first);
    head_ = (head_ + count) % ring_.size();
    size_ -= count;
    return count;
}
