#include "device/TerminationSignals.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TerminationRequest.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::array handledSignals{SIGINT, SIGTERM, SIGHUP};
constexpr std::int64_t noSignalYet = -1;

int signalPipe[2] = {-1, -1};
// The first signal's number (0 before it), and when it came (monotonic nanoseconds).
std::atomic<int> firstSignal{0};
std::atomic<std::int64_t> firstSignalAt{noSignalYet};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);

std::int64_t monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now); // async-signal-safe
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Only async-signal-safe calls: the clock, a write to the pipe, or the default action for the person's
// second interrupt.
void noteTerminationSignal(int signal) {
    const int savedErrno = errno;
    const std::int64_t now = monotonicNanoseconds();
    // A signal that comes while the first's time is being noted comes together with it.
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, signal)) {
        firstSignalAt = now;
        const auto number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    } else if (const std::int64_t first = firstSignalAt;
               signal == SIGINT && first != noSignalYet &&
               now - first >= static_cast<std::int64_t>(secondInterruptAfter * 1'000'000'000)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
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
        // The main thread may be waiting on a server: that wait gives up before the signal can be handled.
        TerminationRequest::request();
        RunLoop::main().post([onSignal, signal = static_cast<int>(number)] { onSignal(signal); });
    }).detach();
    struct sigaction action {};
    action.sa_handler = noteTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted are taken up again: no wait of the device's own relies on a signal to cut it short,
    // since each polls the ending's descriptor beside what it waits on (SharedOutput, CommandInput).
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals) {
        // A signal ignored when the device started stays ignored, as shells leave it: `nohup` keeps the
        // device past a hang-up, and a device a script started in the background is no target of a
        // Ctrl-C meant for the foreground.
        struct sigaction inherited {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void watchOutputClosed(int descriptor, std::function<void()> onClosed) {
    std::signal(SIGPIPE, SIG_IGN);
    // A terminal hangs up (POLLHUP) as its SIGHUP comes; the reader of anything else has gone.
    const int readerGone = ::isatty(descriptor) ? POLLERR : POLLERR | POLLHUP;
    std::thread([descriptor, readerGone, onClosed = std::move(onClosed)] {
        // No events asked: poll wakes only for an error (a pipe's reader gone), a hang-up (a stream
        // socket's) or a descriptor that is not open. A file or /dev/null never wakes it.
        pollfd output{.fd = descriptor, .events = 0, .revents = 0};
        int ready = 0;
        do {
            ready = ::poll(&output, 1, -1);
        } while (ready < 0 && errno == EINTR);
        if (ready != 1 || (output.revents & POLLNVAL) || !(output.revents & readerGone)) return;
        TerminationRequest::request();
        RunLoop::main().post(onClosed);
    }).detach();
}

std::optional<int> receivedTerminationSignal() {
    const int signal = firstSignal;
    return signal == 0 ? std::nullopt : std::optional<int>(signal);
}

bool terminalHungUp(int descriptor) {
    termios settings{};
    // A terminal that hung up answers every question with EIO; one that did not, or no terminal, does not.
    return ::tcgetattr(descriptor, &settings) != 0 && errno == EIO;
}

int exitStatusAfterSignal(int signal) {
    return 128 + signal;
}
