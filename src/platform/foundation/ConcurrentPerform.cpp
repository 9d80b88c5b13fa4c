#include "platform/foundation/ConcurrentPerform.h"

#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>

std::size_t activeProcessorCount() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& body) {
    // Workers that start after every iteration was taken find nothing to do; the state outlives the call
    // for them, and body is reached only through an iteration taken while the caller still waits.
    struct Shared {
        const std::function<void(std::size_t)>* body;
        std::size_t iterations;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable finished;
        std::size_t done = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->body = &body;
    shared->iterations = iterations;
    auto takeIterations = [](Shared& state) {
        for (std::size_t index; (index = state.next.fetch_add(1)) < state.iterations;) {
            (*state.body)(index);
            std::lock_guard lock(state.mutex);
            if (++state.done == state.iterations) state.finished.notify_all();
        }
    };
    const std::size_t helpers = iterations > 0 ? std::min(iterations, activeProcessorCount()) - 1 : 0;
    for (std::size_t helper = 0; helper < helpers; ++helper)
        DispatchQueue::global().async([shared, takeIterations] { takeIterations(*shared); });
    takeIterations(*shared);
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == shared->iterations; });
}
