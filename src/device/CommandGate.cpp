#include "device/CommandGate.h"

#include "device/ScreenElements.h"
#include "passcode/PasscodeCoordinator.h"
#include "platform/system/ProgressHUD.h"

#include <set>

namespace {

// Touches reach the front window, which is the lock's while it is up; the rest is the system's or the
// device's own. None of them writes a file of its own ("snapshot" would).
const std::set<std::string>& commandsUnderTheLock() {
    static const std::set<std::string> commands = {
        "tap",        "type",      "return", "slide",  "row",  "swipe", "scroll",
        "pull",       "cancel",    "page",   "alert",  "menu", "back",  "background",
        "foreground", "interrupt", "route",  "screen", "help", "wait",  "quit"};
    return commands;
}

// The touches a busy display takes for itself.
const std::set<std::string>& touchesOfTheScreen() {
    static const std::set<std::string> commands = {"tap",    "type", "return", "slide", "row", "swipe",
                                                   "scroll", "pull", "page",   "menu",  "back"};
    return commands;
}

// Whether the work on show has a Cancel button in reach, the one "cancel" taps.
bool workHasCancel() {
    for (const auto& element : ScreenElements::elements())
        if (element.identifier == "Cancel" || element.label == "Cancel" || element.text == "Cancel")
            return true;
    return false;
}

} // namespace

bool CommandGate::lockIsUp() {
    return PasscodeCoordinator::sharedCoordinator()->passcodePresented();
}

bool CommandGate::busyDisplayUp() {
    auto window = ScreenElements::frontWindow();
    if (!window) return false;
    for (const auto& overlay : ScreenElements::overlays(window))
        if (auto display = std::dynamic_pointer_cast<ProgressHUD>(overlay); display && display->isShown())
            return true;
    return false;
}

std::optional<std::string> CommandGate::refusal(const std::string& command) {
    if (lockIsUp() && !commandsUnderTheLock().contains(command)) return "locked";
    const bool alertOnTop = ScreenElements::alertController() || ScreenElements::alertView();
    if (touchesOfTheScreen().contains(command) && !alertOnTop && busyDisplayUp())
        return std::string("busy: the screen takes no touches until the work ends") +
               (workHasCancel() ? " (cancel stops it)" : "; it has no Cancel button");
    return std::nullopt;
}
