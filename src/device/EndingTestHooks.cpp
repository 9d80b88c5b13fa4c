#include "device/EndingTestHooks.h"

#include "device/Device.h"
#include "platform/foundation/DispatchQueue.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
bool asked(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Standard error's stream may be gone at exit; its descriptor is not.
void say(const std::string& line) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void holdExit() {
    say("quorvane: test: exit held\n");
    constexpr double limit = 30;
    (void)Device::abandonedReadersEnded(limit);
    // Work that waits on the main thread never ends now: the pool is given a few seconds.
    (void)DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(5));
}
} // namespace

void holdExitForTestIfAsked() {
    if (asked("QUORVANE_TEST_HOLD_EXIT")) std::atexit(holdExit);
}

bool signalTaskHeldForTest(int signal) {
    if (!asked("QUORVANE_TEST_HOLD_SIGNAL_TASK")) return false;
    say("quorvane: test: signal " + std::to_string(signal) + " held\n");
    return true;
}
