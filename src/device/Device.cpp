#include "device/Device.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

Device::Device(std::istream& input, std::ostream& output)
    : input_(input), output_(output), interpreter_(output),
      screenPrinter_([](std::ostream& out) { out << "(no screen)\n"; }) {
    registerBuiltInCommands();
}

void Device::printScreen() {
    screenPrinter_(output_);
    output_.flush();
}

void Device::registerBuiltInCommands() {
    interpreter_.registerCommand("screen", "screen", [this](const auto&, CommandInterpreter::Finish finish) {
        printScreen();
        finish(CommandInterpreter::Outcome::carryOn);
    });
    interpreter_.registerCommand("quit", "quit", [](const auto&, CommandInterpreter::Finish finish) {
        finish(CommandInterpreter::Outcome::quit);
    });
    interpreter_.registerCommand("help", "help", [this](const auto&, CommandInterpreter::Finish finish) {
        output_ << interpreter_.helpText();
        finish(CommandInterpreter::Outcome::carryOn);
    });
    interpreter_.registerCommand("wait", "wait SECONDS", [this](const auto& arguments, CommandInterpreter::Finish finish) {
        char* end = nullptr;
        const double seconds = arguments.size() == 1 ? std::strtod(arguments[0].c_str(), &end) : -1;
        if (arguments.size() != 1 || *end != '\0' || !(seconds >= 0)) {
            output_ << "wait takes a number of seconds\n";
            finish(CommandInterpreter::Outcome::carryOn);
            return;
        }
        DispatchQueue::main().asyncAfter(seconds, [this, finish] {
            printScreen();
            finish(CommandInterpreter::Outcome::carryOn);
        });
    });
}

int Device::run() {
    struct Progress {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool quit = false;
    };
    auto progress = std::make_shared<Progress>();

    // Reads one line at a time and waits for the main loop to finish it before reading on.
    std::thread reader([this, progress] {
        std::string line;
        while (true) {
            const bool gotLine = static_cast<bool>(std::getline(input_, line));
            if (!gotLine) break;
            {
                std::lock_guard lock(progress->mutex);
                progress->finished = false;
            }
            RunLoop::main().post([this, line, progress] {
                interpreter_.execute(line, [progress](CommandInterpreter::Outcome outcome) {
                    std::lock_guard lock(progress->mutex);
                    progress->finished = true;
                    progress->quit = outcome == CommandInterpreter::Outcome::quit;
                    progress->done.notify_all();
                });
            });
            std::unique_lock lock(progress->mutex);
            progress->done.wait(lock, [&] { return progress->finished; });
            if (progress->quit) break;
        }
        RunLoop::main().stop();
    });
    RunLoop::main().run();
    reader.join();
    output_.flush();
    return 0;
}
