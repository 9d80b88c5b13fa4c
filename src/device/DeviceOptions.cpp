/*
 * Turns the command-line words into DeviceOptions, and builds the usage and version texts. Flag
 * options set a boolean; value options take the next word as their value and check it, with
 * --permissions parsed into a map of question name to answer. Parsing stops at the first bad word
 * and returns its Error, so nothing after it is read. Options may repeat: a flag stays set, and a
 * repeated value option keeps its last value.
 */
#include "device/DeviceOptions.h"

#include "device/CommandLineBound.h"

#include "platform/foundation/NSBundle.h"

#include <algorithm>

namespace {
// The only question names --permissions accepts; any other name refuses the whole value.
const std::vector<std::string> permissionNames = {"microphone", "tracking"};

// "microphone=yes,tracking=no": each system question and its answer.
Result<std::map<std::string, bool>> parsePermissions(const std::string& value) {
    std::map<std::string, bool> answers;
    std::size_t start = 0;
    // The loop runs while start is at or before the end, so an empty piece is still checked: ""
    // and a trailing comma as in "microphone=yes," give an empty name and are refused.
    while (start <= value.size()) {
        // With no comma left, find returns npos and min clamps it to the end. For
        // "microphone=yes,tracking=no" the first pass ends at 14 and start becomes 15; the second
        // ends at 26 and start becomes 27, which ends the loop.
        const std::size_t end = std::min(value.find(',', start), value.size());
        const std::string pair = value.substr(start, end - start);
        // A pair without '=' takes the whole pair as its name and an empty answer, which is
        // refused; "microphone=yes=no" has the answer "yes=no", also refused.
        const std::size_t equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        const std::string answer = equals == std::string::npos ? "" : pair.substr(equals + 1);
        const bool known =
            std::find(permissionNames.begin(), permissionNames.end(), name) != permissionNames.end();
        if (!known || (answer != "yes" && answer != "no"))
            return Error{"--permissions takes microphone=yes|no,tracking=yes|no, not " + value};
        // A name given twice keeps its last answer: "microphone=yes,microphone=no" answers no.
        answers[name] = answer == "yes";
        start = end + 1;
    }
    return answers;
}

// Only the prefix is looked at: "file:" must be followed by at least one character, and what
// follows "alsa:" or "tone:" is not checked here.
bool isMicrophoneChoice(const std::string& value) {
    return value == "alsa" || value.rfind("alsa:", 0) == 0 ||
           (value.rfind("file:", 0) == 0 && value.size() > 5) || value == "tone" ||
           value.rfind("tone:", 0) == 0 || value == "silence";
}
} // namespace

// The last line states the line limit in whole KiB, by integer division of longestCommandLine; a
// limit of 65536 bytes would read 64.
std::string deviceUsage() {
    return "Usage: quorvane [options]\n"
           "  --home DIR        data folder (default: $QUORVANE_HOME, else $XDG_DATA_HOME/quorvane,\n"
           "                    else ~/.local/share/quorvane)\n"
           "  --mic SOURCE      alsa[:DEVICE] | file:PATH | tone[:HZ] | silence (default: alsa)\n"
           "  --speaker SINK    alsa[:DEVICE] | null (default: alsa; null without a sound card)\n"
           "  --script FILE     read commands from FILE instead of the terminal; the first refused\n"
           "                    step ends it (status 1, the step named on stderr)\n"
           "  --keep-going      a script goes on after a refused step\n"
           "  --open MODE       print | desktop: print \"open ADDRESS\" or run xdg-open for what the\n"
           "                    application opens (default: desktop with a desktop session, else print)\n"
           "  --permissions ANSWERS\n"
           "                    answer the system's questions ahead: microphone=yes|no,tracking=yes|no\n"
           "  --screen-check    show the device's own check screens\n"
           "  --verbose         show the console lines on stderr too (they always go to Console.log\n"
           "                    in the data folder)\n"
           "  --version         show the version\n"
           "  --help            show this text\n"
           "Commands (ID: an accessibility identifier, else a label or shown text):\n"
           "  tap ID|LABEL         tap a control, bar item or part of a row\n"
           "  type ID TEXT         type into a text field or search bar (\"TEXT\" keeps blanks)\n"
           "  return ID            press the Return key in a text field\n"
           "  slide ID VALUE       drag a slider to a value\n"
           "  row S R              tap row R of section S (both from 0)\n"
           "  swipe S R            swipe a row for its actions\n"
           "  scroll up|down       move the list on screen by one frame\n"
           "  pull [ID]            pull a list down to refresh it\n"
           "  cancel               tap the search bar's Cancel button\n"
           "  page next|previous|N [ID]\n"
           "                       swipe a paging view (a collection view) to a page (1 is the first)\n"
           "  alert BUTTON         answer the alert on top\n"
           "  menu ITEM            choose from the open menu or swipe actions\n"
           "  back                 go back one screen\n"
           "  open URL             hand an address to the application, as a browser does after a\n"
           "                       sign-in (a waiting sign-in sheet takes its own callback first)\n"
           "  cancel-sign-in       tap the Cancel button of the waiting sign-in sheet\n"
           "  onboarding           show the onboarding pages\n"
           "  box-accounts         show the older Box accounts road (Authorization, then Accounts)\n"
           "  rate [now]           count a launch with the rating prompt (now: ask at once)\n"
           "  ftp [settings|upload|put|wait]\n"
           "                       the FTP browser (the settings form when no server is stored), the\n"
           "                       form, the browser uploading the home screen's selection, the put\n"
           "                       screen; wait: until the FTP screens' network work is over\n"
           "  webdav [upload|account]  the WebDAV browser (downloads; upload: the home screen's\n"
           "                       selection) or its account form\n"
           "  clouds [upload]      the older list of cloud services (downloads into the home screen's\n"
           "                       download folder; upload: the home screen's selection)\n"
           "  sugarsync-login      show the older SugarSync sign-in screen as the client's login window\n"
           "  background           send the application to the background\n"
           "  foreground           bring it back\n"
           "  interrupt begin|end  another sound (a call) takes the audio, or gives it back to resume\n"
           "  route unplug|plug    headphones are pulled out, or plugged in\n"
           "  screen               print the screen again\n"
           "  snapshot FILE.png    write the front window as a picture (drawn views, no texts) to a new\n"
           "                       file outside the data folder; refused under the passcode lock\n"
           "  wait SECONDS         let time pass (up to a day), then print the screen\n"
           "  help                 list the commands\n"
           "  quit                 end\n"
           "A line that starts with # is a comment; two or more blanks and a # begin a note, left out to\n"
           "the end of the line (a # in \"quotes\" is text). An answer to a question is read the same way.\n"
           "A line longer than " +
           std::to_string(longestCommandLine / 1024) + " KiB is refused.\n";
}

// Each word is matched whole; there is no "--opt=value" form, so "--home=/x" is an unknown option.
Result<DeviceOptions> parseDeviceOptions(const std::vector<std::string>& arguments) {
    DeviceOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--help" || argument == "-h") {
            options.showHelp = true;
            continue;
        }
        if (argument == "--version") {
            options.showVersion = true;
            continue;
        }
        if (argument == "--screen-check") {
            options.screenCheck = true;
            continue;
        }
        if (argument == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (argument == "--keep-going") {
            options.keepGoing = true;
            continue;
        }
        // This list and the if-chain below must name the same options: the chain's final branch
        // treats every remaining value option as --speaker.
        const bool takesValue = argument == "--home" || argument == "--mic" || argument == "--speaker" ||
                                argument == "--script" || argument == "--open" || argument == "--permissions";
        if (!takesValue) return Error{"unknown option: " + argument};
        // A value option as the last word has nothing to take, e.g. "--script" alone.
        if (index + 1 >= arguments.size()) return Error{argument + " needs a value"};
        // The next word is taken as the value whatever it looks like, so "--home --verbose" sets
        // home to "--verbose" and --verbose is not seen as a flag.
        const std::string& value = arguments[++index];
        if (argument == "--home") {
            options.home = value;
        } else if (argument == "--script") {
            options.script = value;
        } else if (argument == "--permissions") {
            auto answers = parsePermissions(value);
            // The permissions error already names the whole value given.
            if (!answers) return answers.error();
            options.permissions = *answers;
        } else if (argument == "--open") {
            if (value != "print" && value != "desktop")
                return Error{"--open takes print or desktop, not " + value};
            options.opener = value;
        } else if (argument == "--mic") {
            if (!isMicrophoneChoice(value))
                return Error{"--mic takes alsa[:DEVICE], file:PATH, tone[:HZ] or silence, not " + value};
            options.microphone = value;
        } else {
            // Unlike --mic, the speaker needs a device name after "alsa:"; "alsa:" alone is
            // refused.
            const bool alsaDevice = value.rfind("alsa:", 0) == 0 && value.size() > 5;
            if (value != "alsa" && !alsaDevice && value != "null")
                return Error{"--speaker takes alsa[:DEVICE] or null, not " + value};
            options.speaker = value;
        }
    }
    return options;
}

std::string deviceVersion() {
    // The version is the main bundle's CFBundleShortVersionString; when it is absent or not a
    // string, the text reads "quorvane (unknown)".
    const auto version = NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString");
    return "quorvane " +
           (version && version->is_string() ? version->get<std::string>() : std::string("(unknown)"));
}
