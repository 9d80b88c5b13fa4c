#include "platform/uikit/ApplicationOpener.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/ProgramStart.h"
#include "platform/foundation/Shared.h"

#include <string_view>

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
    if (auto started = startProgram("xdg-open", {address}); !started) {
        consoleLog("Could not open the address: " + started.error().localizedDescription);
        return false;
    }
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
