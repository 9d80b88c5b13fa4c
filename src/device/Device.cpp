#include "device/Device.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/system/PermissionPrompt.h"
#include "platform/uikit/UIApplication.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

Device::Device(std::istream& input, std::ostream& output)
    : input_(input), output_(output), interpreter_(output),
      screenPrinter_([this](std::ostream& out) { printer_.print(out); }) {
    registerBuiltInCommands();
    registerTouchCommands();
    registerOpenURLCommands();
    PermissionPrompt::setAsker([this](const std::string& question, std::function<void(bool)> answer) {
        askPerson(question, std::move(answer));
    });
}

Device::~Device() { PermissionPrompt::setAsker({}); }

void Device::askPerson(const std::string& question, std::function<void(bool)> answer) {
    output_ << "? " << question << "\n";
    output_.flush();
    pendingAnswer_ = std::move(answer);
}

void Device::executeLine(const std::string& line, CommandInterpreter::Finish finish) {
    if (!pendingAnswer_) {
        interpreter_.execute(line, std::move(finish));
        return;
    }
    auto words = splitCommandLine(line);
    const std::string word = words.empty() ? "" : words.front();
    if (word != "y" && word != "yes" && word != "n" && word != "no") {
        output_ << "answer y or n\n";
        finish(CommandInterpreter::Outcome::carryOn);
        return;
    }
    auto answer = std::exchange(pendingAnswer_, nullptr);
    answer(word == "y" || word == "yes");
    finishTouch({}, std::move(finish));
}

void Device::finishTouch(const Result<void>& outcome, CommandInterpreter::Finish finish) {
    if (!outcome) output_ << "! " << outcome.error().localizedDescription << "\n";
    // Two turns of the main queue: the work the touch queued, and what that work queued in turn.
    DispatchQueue::main().async([this, finish] {
        DispatchQueue::main().async([this, finish] {
            printScreen();
            finish(CommandInterpreter::Outcome::carryOn);
        });
    });
}

void Device::registerTouchCommands() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    const auto needs = [this](const Arguments& arguments, std::size_t count, const char* usage, Finish& finish) {
        if (arguments.size() == count) return true;
        output_ << "usage: " << usage << "\n";
        finish(CommandInterpreter::Outcome::carryOn);
        return false;
    };
    const auto number = [](const std::string& text, int& value) {
        char* end = nullptr;
        value = static_cast<int>(std::strtol(text.c_str(), &end, 10));
        return end != text.c_str() && *end == '\0';
    };
    interpreter_.registerCommand("tap", "tap ID|LABEL", [this, needs](const Arguments& arguments, Finish finish) {
        if (needs(arguments, 1, "tap ID|LABEL", finish)) finishTouch(touches_.tap(arguments[0]), finish);
    });
    interpreter_.registerCommand("type", "type ID TEXT", [this, needs](const Arguments& arguments, Finish finish) {
        if (needs(arguments, 2, "type ID \"TEXT\"", finish)) finishTouch(touches_.type(arguments[0], arguments[1]), finish);
    });
    for (const char* name : {"row", "swipe"}) {
        const std::string command = name;
        interpreter_.registerCommand(command, command + " SECTION ROW",
                                     [this, needs, number, command](const Arguments& arguments, Finish finish) {
                                         const std::string usage = command + " SECTION ROW";
                                         if (!needs(arguments, 2, usage.c_str(), finish)) return;
                                         int section = 0;
                                         int row = 0;
                                         if (!number(arguments[0], section) || !number(arguments[1], row)) {
                                             finishTouch(Error{"rows are numbered"}, finish);
                                             return;
                                         }
                                         finishTouch(command == "row" ? touches_.tapRow(section, row)
                                                                      : touches_.swipeRow(section, row),
                                                     finish);
                                     });
    }
    interpreter_.registerCommand("scroll", "scroll up|down", [this, needs](const Arguments& arguments, Finish finish) {
        if (!needs(arguments, 1, "scroll up|down", finish)) return;
        if (arguments[0] != "up" && arguments[0] != "down") {
            finishTouch(Error{"scroll up or scroll down"}, finish);
            return;
        }
        finishTouch(touches_.scroll(arguments[0] == "up" ? TouchInput::ScrollDirection::up
                                                         : TouchInput::ScrollDirection::down),
                    finish);
    });
    interpreter_.registerCommand("alert", "alert BUTTON", [this, needs](const Arguments& arguments, Finish finish) {
        if (needs(arguments, 1, "alert BUTTON", finish)) finishTouch(touches_.tapAlertButton(arguments[0]), finish);
    });
    interpreter_.registerCommand("menu", "menu ITEM", [this, needs](const Arguments& arguments, Finish finish) {
        if (needs(arguments, 1, "menu ITEM", finish)) finishTouch(touches_.chooseMenuItem(arguments[0]), finish);
    });
    interpreter_.registerCommand("back", "back", [this](const Arguments&, Finish finish) {
        finishTouch(touches_.back(), finish);
    });
    interpreter_.registerCommand("background", "background", [this](const Arguments&, Finish finish) {
        UIApplication::sharedApplication().enterBackground();
        finishTouch({}, finish);
    });
    interpreter_.registerCommand("foreground", "foreground", [this](const Arguments&, Finish finish) {
        UIApplication::sharedApplication().enterForeground();
        finishTouch({}, finish);
    });
}

void Device::registerOpenURLCommands() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    interpreter_.registerCommand("open", "open URL", [this](const Arguments& arguments, Finish finish) {
        if (arguments.size() != 1) {
            output_ << "usage: open URL\n";
            finish(CommandInterpreter::Outcome::carryOn);
            return;
        }
        const URL url = URL::URLWithString(arguments[0]);
        const bool taken = ASWebAuthenticationSession::handleOpenedURL(url) ||
                           UIApplication::sharedApplication().deliverOpenURL(url);
        finishTouch(taken ? Result<void>() : Result<void>(Error{"nothing in the application took " + arguments[0]}),
                    finish);
    });
    interpreter_.registerCommand("cancel-sign-in", "cancel-sign-in", [this](const Arguments&, Finish finish) {
        finishTouch(ASWebAuthenticationSession::cancelWaitingSession() ? Result<void>()
                                                                       : Result<void>(Error{"no sign-in is waiting"}),
                    finish);
    });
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
                if (echoCommands_) output_ << "> " << line << "\n";
                executeLine(line, [progress](CommandInterpreter::Outcome outcome) {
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
