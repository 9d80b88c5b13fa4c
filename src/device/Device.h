#pragma once

#include "device/CommandInterpreter.h"
#include "device/DeviceOptions.h"

#include <functional>
#include <istream>
#include <ostream>

// The terminal device: reads commands from a stream on a thread of its own, hands each to the main run
// loop, and runs the loop until "quit" or the end of the input. Each command finishes before the next
// one is read, so a script runs in order.
class Device {
  public:
    Device(std::istream& input, std::ostream& output);

    CommandInterpreter& interpreter() { return interpreter_; }
    // What "screen" and every finished command print; the application's screens replace the default.
    void setScreenPrinter(std::function<void(std::ostream&)> printer) { screenPrinter_ = std::move(printer); }
    void printScreen();

    // Returns the process exit code.
    int run();

  private:
    void registerBuiltInCommands();

    std::istream& input_;
    std::ostream& output_;
    CommandInterpreter interpreter_;
    std::function<void(std::ostream&)> screenPrinter_;
};
