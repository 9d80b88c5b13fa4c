#include "platform/foundation/TerminationRequest.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/EndingConnections.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
std::atomic<bool> asked{false};
// steady_clock ticks of the first request; 0 while none came.
std::atomic<std::chrono::steady_clock::rep> askedAt{0};
} // namespace

namespace TerminationRequest {

int descriptor() {
    // Made at the first call, never closed: waits on other threads may poll it while the process exits.
    static const int made = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return made;
}

void request() {
    std::chrono::steady_clock::rep none = 0;
    const bool first = askedAt.compare_exchange_strong(
        none, std::max<std::chrono::steady_clock::rep>(
                  1, std::chrono::steady_clock::now().time_since_epoch().count()));
    asked.store(true);
    if (first) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(descriptor(), &one, sizeof one);
        EndingConnections::breakAll();
    }
}

std::optional<std::chrono::steady_clock::time_point> requestedAt() {
    const auto ticks = askedAt.load();
    if (ticks == 0) return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}

bool requested() {
    return asked.load();
}

bool abandonsWaitOnServer(std::string_view what) {
    if (!asked.load()) return false;
    consoleLog(std::string(what) + " abandoned: the device is ending");
    return true;
}

void withdrawForTesting() {
    asked.store(false);
    askedAt.store(0);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(descriptor(), &count, sizeof count);
}

} // namespace TerminationRequest
