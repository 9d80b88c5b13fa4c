#include "device/CommandInput.h"
#include "device/DataFolder.h"
#include "device/Device.h"
#include "device/DeviceOptions.h"
#include "device/EndingTestHooks.h"
#include "device/MicrophoneChoice.h"
#include "device/ScreenCheckApplication.h"
#include "device/SpeakerChoice.h"
#include "device/StandardDescriptors.h"
#include "device/StandardOutput.h"
#include "device/TerminationSignals.h"

#include "app/AppDelegate.h"
#include "app/ApplicationResources.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/EndingWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TerminalText.h"
#include "platform/system/PermissionStore.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIApplication.h"
#include "recording/UnlistedFile.h"
#include "shared/DocumentsLayout.h"
#include "shared/LandDownload.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void tell(const std::string& text) {
    tellOnStandardError("quorvane: " + text + "\n");
}

// Tells a failed write to standard output on standard error (a full disk, say): the status is then 1.
int withOutputWritten(int code) {
    const auto failure = standardOutputFailure();
    if (!failure) return code;
    tell(*failure);
    return code == 0 ? 1 : code;
}

// The input's name as told when it cannot be read.
std::string inputName(const std::optional<std::string>& script) {
    return script ? "the script " + escapeControlCharacters(*script) : "standard input";
}

// The input the commands come from: standard input, or the script opened here. Refused (with what to tell)
// when it cannot be read as far as that is known before the first screen: a script that cannot be opened,
// a folder, a file whose first read fails. A FIFO or a terminal is not read here: that may wait on a writer.
Result<std::shared_ptr<CommandInput>> openInput(const std::optional<std::string>& script) {
    const auto refused = [&](int error) {
        return Error{"cannot read " + inputName(script) + ": " + std::strerror(error), error};
    };
    const int descriptor = script ? ::open(script->c_str(), O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
    if (descriptor < 0) return refused(errno);
    // The reader shares in its input: left blocked on a pipe as the run ends, it reads on while the process
    // ends. Standard input stays open.
    auto input = std::make_shared<CommandInput>(descriptor, script.has_value(), inputFailsAfterForTest());
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return refused(errno);
    if (S_ISDIR(status.st_mode)) return refused(EISDIR);
    if (S_ISREG(status.st_mode) && !input->readFirstBlock())
        return Error{"cannot read " + inputName(script) + ": " + input->failure()->localizedDescription,
                     input->failure()->code};
    return input;
}
} // namespace

int main(int argc, char** argv) {
    // Before anything takes a number a shell left closed.
    openClosedStandardDescriptors();
    holdExitForTestIfAsked();
    RunLoop::main();               // the main run loop belongs to this thread
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails the write (EFBIG), as a full disk does
    auto options = parseDeviceOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        tell(escapeControlCharacters(options.error().localizedDescription) + "; see --help");
        return 2;
    }
    if (options->showHelp) {
        standardOutput() << deviceUsage();
        return withOutputWritten(0);
    }
    if (options->showVersion) {
        standardOutput() << deviceVersion() << "\n";
        return withOutputWritten(0);
    }
    const auto resolved = resolveDataFolder(options->home);
    if (!resolved) {
        tell(escapeControlCharacters(resolved.error().localizedDescription));
        return 2;
    }
    const std::string& home = *resolved;
    // Held until the process ends: one device at a time in a data folder.
    const auto heldFolder = prepareDataFolder(home, dataFolderOrigin(options->home));
    if (!heldFolder) {
        tell(escapeControlCharacters(heldFolder.error().localizedDescription));
        return 2;
    }
    ApplicationHome::setPath(home);
    // Console lines stay off the terminal, where they would bury the screen (and list recordings before
    // the passcode is entered).
    writeConsoleInDataFolder(home, options->verbose);
    // What a download or a recording cut short left behind, now that the folder is judged and this
    // device's alone, and before anything downloads or records.
    removeDownloadsLeftInDataFolder();
    UnlistedFile::removeLeftovers(documentsPath());
    for (const auto& [permission, allowed] : options->permissions)
        PermissionStore::setAnswer(permission, allowed);
    applyMicrophoneChoice(options->microphone);
    applySpeakerChoice(options->speaker);
    const bool desktopSession = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    ApplicationOpener::setMode(options->opener.value_or(desktopSession ? "desktop" : "print") == "desktop"
                                   ? ApplicationOpener::Mode::desktop
                                   : ApplicationOpener::Mode::print);

    const auto input = openInput(options->script);
    if (!input) {
        tell(input.error().localizedDescription);
        return 2;
    }
    Device device(*input, standardOutput());
    device.setEchoCommands(options->script.has_value());
    device.setReadsAhead(!options->script.has_value());
    device.setStopsAtRefusedStep(options->script.has_value() && !options->keepGoing);
    if (options->screenCheck) {
        UIApplication::sharedApplication().launch(std::make_shared<ScreenCheckApplication>());
    } else {
        registerApplicationResources();
        UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    }
    watchTerminationSignals([&device](int signal) {
        if (!signalTaskHeldForTest(signal)) device.endAsQuit();
    });
    watchOutputClosed(STDOUT_FILENO, [&device] { device.endAsQuit(); });
    int code = device.run();
    UIApplication::sharedApplication().terminate();
    // What a given-up upload made on a server goes, within the ending's bound.
    EndingWork::waitWithinBound();
    code = withOutputWritten(code);
    // An input that failed ended the run as its end does, and is no end of the input.
    if (device.inputFailure()) {
        tell("cannot read " + inputName(options->script) + ": " + *device.inputFailure());
        code = 1;
    }
    // A script whose step did nothing did not do what it says.
    if (options->script && device.firstRefusedStep()) {
        tell("the script's step was refused: " + *device.firstRefusedStep());
        code = 1;
    }
    // Told whatever ended the run first: the input that a Ctrl-C to the whole group ended too may have.
    if (const auto signal = receivedTerminationSignal()) {
        code = exitStatusAfterSignal(*signal);
    } else if (!options->script && terminalHungUp(STDIN_FILENO)) {
        code = exitStatusAfterSignal(SIGHUP);
    }
    return code;
}
