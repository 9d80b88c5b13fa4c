#include "device/TerminationSignals.h"

#include "platform/foundation/RunLoop.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::array handledSignals{SIGINT, SIGTERM, SIGHUP};

int signalPipe[2] = {-1, -1};
std::atomic<bool> signalTaken{false};

// Only async-signal-safe calls: a write to the pipe, or the default action for a second signal.
void noteTerminationSignal(int signal) {
    const int savedErrno = errno;
    if (signalTaken.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    } else {
        const auto number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    }
    errno = savedErrno;
}

} // namespace

void watchTerminationSignals(std::function<void(int signal)> onSignal) {
    if (::pipe2(signalPipe, O_CLOEXEC) != 0) return; // the signals then keep their default action
    std::thread([onSignal = std::move(onSignal)] {
        unsigned char number = 0;
        ssize_t got = 0;
        do {
            got = ::read(signalPipe[0], &number, 1);
        } while (got < 0 && errno == EINTR);
        if (got != 1) return;
        RunLoop::main().post([onSignal, signal = static_cast<int>(number)] { onSignal(signal); });
    }).detach();
    struct sigaction action {};
    action.sa_handler = noteTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

int exitStatusAfterSignal(int signal) {
    return 128 + signal;
}
