#include "platform/net/HTTPStallLimits.h"

#include "platform/foundation/Shared.h"

#include <mutex>
#include <utility>

namespace {

struct GuardedLimits {
    std::mutex mutex;
    HTTPStallLimits limits;
};

// Worker threads may read it while the process exits.
GuardedLimits& guardedLimits() {
    static Shared<GuardedLimits> limits;
    return *limits;
}

} // namespace

HTTPStallLimits HTTPStallLimits::current() {
    auto& guarded = guardedLimits();
    std::lock_guard lock(guarded.mutex);
    return guarded.limits;
}

HTTPStallLimits HTTPStallLimits::setCurrent(HTTPStallLimits limits) {
    auto& guarded = guardedLimits();
    std::lock_guard lock(guarded.mutex);
    return std::exchange(guarded.limits, limits);
}
