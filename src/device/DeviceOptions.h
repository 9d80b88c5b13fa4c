#pragma once

#include "platform/foundation/Result.h"

#include <optional>
#include <string>
#include <vector>

// What the quorvane command was started with.
struct DeviceOptions {
    std::optional<std::string> home;   // --home DIR
    std::string microphone = "alsa";   // --mic alsa[:DEVICE]|file:PATH|tone[:HZ]|silence
    std::string speaker = "alsa";      // --speaker alsa[:DEVICE]|null
    std::optional<std::string> script; // --script FILE: commands from a file instead of the terminal
    // --open print|desktop: how opened addresses and files leave the application; none: desktop when a
    // desktop session is running, else print.
    std::optional<std::string> opener;
    bool screenCheck = false;          // --screen-check: the device's own check screens
    bool showHelp = false;
};

// The error names the option at fault.
Result<DeviceOptions> parseDeviceOptions(const std::vector<std::string>& arguments);

std::string deviceUsage();
