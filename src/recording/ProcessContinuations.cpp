#include "recording/ProcessContinuations.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace {

std::atomic<std::uint64_t> continuations{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "counted inside a signal handler");

void noteContinuation(int) {
    continuations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

std::uint64_t processContinuations() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = noteContinuation;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGCONT, &action, nullptr);
    });
    return continuations.load(std::memory_order_relaxed);
}
