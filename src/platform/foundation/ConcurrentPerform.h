#pragma once

#include <cstddef>
#include <functional>

// Runs body(0) ... body(iterations - 1) concurrently, on the calling thread and on global queue workers
// (as many threads in all as activeProcessorCount()), and returns when every one has returned. The caller
// takes every iteration no worker has taken yet, so it never waits for work still queued: safe from a
// global queue too. It blocks the caller: not for the main thread.
void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& body);

// The cores this process may run on (its CPU affinity), at least 1.
std::size_t activeProcessorCount();
