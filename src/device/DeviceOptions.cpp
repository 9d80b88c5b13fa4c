#include "device/DeviceOptions.h"

namespace {
bool isMicrophoneChoice(const std::string& value) {
    return value == "alsa" || value.rfind("alsa:", 0) == 0 || (value.rfind("file:", 0) == 0 && value.size() > 5) ||
           value == "tone" || value.rfind("tone:", 0) == 0 || value == "silence";
}
} // namespace

std::string deviceUsage() {
    return "Usage: quorvane [options]\n"
           "  --home DIR        data folder (default: $QUORVANE_HOME, else $XDG_DATA_HOME/quorvane)\n"
           "  --mic SOURCE      alsa[:DEVICE] | file:PATH | tone[:HZ] | silence (default: alsa)\n"
           "  --speaker SINK    alsa | null (default: alsa)\n"
           "  --script FILE     read commands from FILE instead of the terminal\n"
           "  --screen-check    show the device's own check screens\n"
           "  --help            show this text\n"
           "Commands: tap ID|LABEL, type ID TEXT, row S R, swipe S R, scroll up|down, alert BUTTON, menu ITEM,\n"
           "          back, background, foreground, screen, wait SECONDS, quit,\n"
           "          open URL (an address coming back from a browser, such as a sign-in callback),\n"
           "          cancel-sign-in (the Cancel button of a waiting sign-in sheet)\n";
}

Result<DeviceOptions> parseDeviceOptions(const std::vector<std::string>& arguments) {
    DeviceOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--help" || argument == "-h") {
            options.showHelp = true;
            continue;
        }
        if (argument == "--screen-check") {
            options.screenCheck = true;
            continue;
        }
        const bool takesValue = argument == "--home" || argument == "--mic" || argument == "--speaker" ||
                                argument == "--script";
        if (!takesValue) return Error{"unknown option: " + argument};
        if (index + 1 >= arguments.size()) return Error{argument + " needs a value"};
        const std::string& value = arguments[++index];
        if (argument == "--home") {
            options.home = value;
        } else if (argument == "--script") {
            options.script = value;
        } else if (argument == "--mic") {
            if (!isMicrophoneChoice(value)) return Error{"--mic takes alsa[:DEVICE], file:PATH, tone[:HZ] or silence, not " + value};
            options.microphone = value;
        } else {
            if (value != "alsa" && value != "null") return Error{"--speaker takes alsa or null, not " + value};
            options.speaker = value;
        }
    }
    return options;
}
