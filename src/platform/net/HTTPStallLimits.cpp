/*
 * Holds the process-wide stall limits in one ProcessWideSetting reached through limits().
 * current() reads it, and setCurrent() swaps in new limits and returns the old ones.
 */
#include "platform/net/HTTPStallLimits.h"

#include "platform/foundation/ProcessWideSetting.h"
#include "platform/foundation/Shared.h"

namespace {

ProcessWideSetting<HTTPStallLimits>& limits() {
    static Shared<ProcessWideSetting<HTTPStallLimits>> limits;
    return *limits;
}

} // namespace

HTTPStallLimits HTTPStallLimits::current() {
    return limits().current();
}

HTTPStallLimits HTTPStallLimits::setCurrent(HTTPStallLimits limits) {
    return ::limits().replace(limits);
}
