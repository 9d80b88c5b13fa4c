#pragma once

#include <optional>
#include <string>

// What the front window lets a typed command do, checked once for every command before it runs.
//
// While the passcode lock is up, only the commands that touch what the lock shows (its keypad, an alert
// of its own), the application's life cycle and audio session events, and the device's own screen, help,
// wait and quit run; every other command, whatever command is added later, is refused ("locked"), so
// none opens a screen in the lock window or beneath it, and none writes a file ("snapshot").
//
// While a busy display covers the front window, the touches meant for the screen beneath it are refused
// ("busy") unless an alert is on top; "cancel" (the way out of the wait, when the work has a Cancel
// button: the refusal says whether it has), "quit" and everything that is no touch still run.
//
// Main thread only.
class CommandGate {
  public:
    // Why the command may not run now; none when it may.
    static std::optional<std::string> refusal(const std::string& command);
    // Whether a shown busy display (ProgressHUD) covers the front window.
    static bool busyDisplayUp();
    // Whether the passcode lock is up.
    static bool lockIsUp();
};
