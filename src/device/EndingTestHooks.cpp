#include "device/EndingTestHooks.h"

#include "device/Device.h"
#include "platform/foundation/DispatchQueue.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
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

std::optional<std::size_t> inputFailsAfterForTest() {
    if (!asked("QUORVANE_TEST_INPUT_FAILS_AFTER")) return std::nullopt;
    const std::string_view value = std::getenv("QUORVANE_TEST_INPUT_FAILS_AFTER");
    std::size_t bytes = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return bytes;
}
