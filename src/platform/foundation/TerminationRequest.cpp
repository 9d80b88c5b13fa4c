#include "platform/foundation/TerminationRequest.h"

#include "platform/foundation/Console.h"

#include <atomic>
#include <string>

namespace {
std::atomic<bool> asked{false};
} // namespace

namespace TerminationRequest {

void request() {
    asked.store(true);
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
}

} // namespace TerminationRequest
