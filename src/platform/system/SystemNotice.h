#pragma once

#include <functional>
#include <string>

// What the system itself tells the person, outside any screen: the address a sign-in sheet waits on,
// where a sent mail went. The device prints it among its own output, whatever becomes of console lines;
// without a printer (tests of the pieces alone) it is a console line.
class SystemNotice {
  public:
    using Printer = std::function<void(const std::string& line)>;

    static void post(const std::string& line);
    // Main thread only; empty restores the console.
    static void setPrinter(Printer printer);
};
