#include "platform/uikit/ApplicationOpener.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Shared.h"

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

// UIApplicationOpenSettingsURLString.
constexpr std::string_view settingsAddress = "app-settings:";

struct OpenerState {
    ApplicationOpener::Mode mode = ApplicationOpener::Mode::print;
    ApplicationOpener::Printer printer;
    std::function<void()> settingsApp;
};

OpenerState& state() {
    static Shared<OpenerState> opener;
    return *opener;
}

bool runXdgOpen(const std::string& address) {
    std::string program = "xdg-open";
    std::string argument = address;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // The device ignores SIGPIPE (a closed output ends it as quit does); the desktop's program does not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int failed = posix_spawnp(&child, "xdg-open", nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        consoleLog("Could not start xdg-open: " + std::string(std::strerror(failed)));
        return false;
    }
    // Nobody waits for the desktop's program, but it is reaped when it ends.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

} // namespace

void ApplicationOpener::setMode(Mode mode) {
    state().mode = mode;
}

ApplicationOpener::Mode ApplicationOpener::mode() {
    return state().mode;
}

void ApplicationOpener::setPrinter(Printer printer) {
    state().printer = std::move(printer);
}

void ApplicationOpener::setSettingsApp(std::function<void()> app) {
    state().settingsApp = std::move(app);
}

bool ApplicationOpener::open(const std::string& address) {
    if (address == settingsAddress && state().settingsApp) {
        state().settingsApp();
        return true;
    }
    if (state().mode == Mode::desktop) return runXdgOpen(address);
    const std::string line = "open " + address;
    if (state().printer) {
        state().printer(line);
    } else {
        consoleLog(line);
    }
    return true;
}
