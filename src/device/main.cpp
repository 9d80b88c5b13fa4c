#include "device/DataFolder.h"
#include "device/Device.h"
#include "device/DeviceOptions.h"
#include "device/MicrophoneChoice.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/RunLoop.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    RunLoop::main(); // the main run loop belongs to this thread
    auto options = parseDeviceOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::cerr << "quorvane: " << options.error().localizedDescription << "\n" << deviceUsage();
        return 2;
    }
    if (options->showHelp) {
        std::cout << deviceUsage();
        return 0;
    }
    const std::string home = resolveDataFolder(options->home);
    if (auto prepared = prepareDataFolder(home); !prepared) {
        std::cerr << "quorvane: " << prepared.error().localizedDescription << "\n";
        return 2;
    }
    ApplicationHome::setPath(home);
    applyMicrophoneChoice(options->microphone);

    std::ifstream script;
    if (options->script) {
        script.open(*options->script);
        if (!script) {
            std::cerr << "quorvane: cannot read the script " << *options->script << "\n";
            return 2;
        }
    }
    Device device(options->script ? static_cast<std::istream&>(script) : std::cin, std::cout);
    device.printScreen();
    return device.run();
}
