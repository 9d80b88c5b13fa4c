#include "device/TerminationSignals.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct SignalCase {
    const char* name;
    int first;
    int second;
    double secondsBetween;
    bool endsAtOnce; // killed by the second signal, not left to end as quit does
};

// Signals that come together are one request to end; only the person's second Ctrl-C, later, ends at once.
const std::vector<SignalCase> cases = {
    {"a hang-up's two SIGHUPs", SIGHUP, SIGHUP, 0.001, false},
    {"two SIGTERMs together", SIGTERM, SIGTERM, 0.001, false},
    {"a SIGTERM then a SIGHUP together", SIGTERM, SIGHUP, 0.001, false},
    {"two SIGINTs together", SIGINT, SIGINT, 0.001, false},
    {"a second SIGTERM later", SIGTERM, SIGTERM, secondInterruptAfter + 0.1, false},
    {"a second SIGHUP later", SIGHUP, SIGHUP, secondInterruptAfter + 0.1, false},
    {"a second Ctrl-C later", SIGINT, SIGINT, secondInterruptAfter + 0.1, true},
    {"a Ctrl-C after a hang-up", SIGHUP, SIGINT, secondInterruptAfter + 0.1, true},
};

// The signal received, once its handler has run (10 s at most).
[[noreturn]] void exitWithSignalReceived() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!receivedTerminationSignal() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::_Exit(receivedTerminationSignal().value_or(0));
}

// In a child process: the signals as the case sends them, then an ordinary end whose status is the signal
// received first.
[[noreturn]] void receive(const SignalCase& sent) {
    watchTerminationSignals([](int) {});
    const auto firstSent = std::chrono::steady_clock::now();
    ::kill(::getpid(), sent.first);
    std::this_thread::sleep_for(std::chrono::duration<double>(sent.secondsBetween));
    // Signals meant to come together that a loaded machine held apart past the limit are not the case:
    // this run ends as the case would, unchecked, rather than fail by chance.
    if (sent.secondsBetween < secondInterruptAfter &&
        std::chrono::steady_clock::now() - firstSent >= std::chrono::duration<double>(secondInterruptAfter))
        exitWithSignalReceived();
    ::kill(::getpid(), sent.second);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    exitWithSignalReceived();
}

TEST(TerminationSignalsTest, SignalsThatComeTogetherAreOneRequestAndOnlyALaterCtrlCEndsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& sent : cases) {
        SCOPED_TRACE(sent.name);
        if (sent.endsAtOnce) {
            EXPECT_EXIT(receive(sent), testing::KilledBySignal(sent.second), "");
        } else {
            EXPECT_EXIT(receive(sent), testing::ExitedWithCode(sent.first), "") << "the first is received";
        }
    }
}

} // namespace
