/*
 * Chunks are added at the back of a deque and taken from its front under one mutex, so they leave
 * in the order they arrived.
 */
#include "recording/ChunkArray.h"

void ChunkArray::addObject(Data chunk) {
    std::lock_guard lock(mutex_);
    chunks_.push_back(std::move(chunk));
}

std::optional<Data> ChunkArray::removeFirstObject() {
    std::lock_guard lock(mutex_);
    if (chunks_.empty()) return std::nullopt;
    Data first = std::move(chunks_.front());
    chunks_.pop_front();
    return first;
}

void ChunkArray::removeAllObjects() {
    std::lock_guard lock(mutex_);
    chunks_.clear();
}

std::size_t ChunkArray::count() const {
    std::lock_guard lock(mutex_);
    return chunks_.size();
}
