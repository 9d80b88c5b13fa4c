#pragma once

#include "platform/foundation/Result.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// What the quorvane command was started with.
struct DeviceOptions {
    std::optional<std::string> home;   // --home DIR
    std::string microphone = "alsa";   // --mic alsa[:DEVICE]|file:PATH|tone[:HZ]|silence
    std::string speaker = "alsa";      // --speaker alsa[:DEVICE]|null
    std::optional<std::string> script; // --script FILE: commands from a file instead of the terminal
    // --keep-going: a script goes on after a refused step (one that tries refusals on purpose); without
    // it, the first refused step ends the script.
    bool keepGoing = false;
    // --open print|desktop: how opened addresses and files leave the application; none: desktop when a
    // desktop session is running, else print.
    std::optional<std::string> opener;
    // --permissions microphone=yes,tracking=no: the system's questions answered ahead, for scripts.
    std::map<std::string, bool> permissions;
    bool screenCheck = false; // --screen-check: the device's own check screens
    bool verbose = false;     // --verbose: console lines on stderr as well as in Console.log
    bool showHelp = false;
    bool showVersion = false;
};

// The error names the option at fault, in one line.
Result<DeviceOptions> parseDeviceOptions(const std::vector<std::string>& arguments);

std::string deviceUsage();
// "quorvane VERSION" from the application's information values.
std::string deviceVersion();
