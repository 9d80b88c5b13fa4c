#include "platform/foundation/TerminationRequest.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/EndingConnections.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace {
std::atomic<bool> asked{false};
// steady_clock ticks of the first request; 0 while none came.
std::atomic<std::chrono::steady_clock::rep> askedAt{0};
} // namespace

namespace TerminationRequest {

void request() {
    std::chrono::steady_clock::rep none = 0;
    const bool first = askedAt.compare_exchange_strong(
        none, std::max<std::chrono::steady_clock::rep>(
                  1, std::chrono::steady_clock::now().time_since_epoch().count()));
    asked.store(true);
    if (first) EndingConnections::breakAll();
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
}

} // namespace TerminationRequest
