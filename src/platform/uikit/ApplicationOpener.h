#pragma once

#include <functional>
#include <string>

// The one way the application hands an address or a file to another program. In print mode (the
// default; what a machine without a desktop session and every test uses) it writes "open ADDRESS"
// through the printer the device installs (stderr without one); in desktop mode it runs xdg-open with the
// address as its one argument, without a shell, and does not wait for it.
//
// Main thread only.
class ApplicationOpener {
  public:
    enum class Mode { print, desktop };
    using Printer = std::function<void(const std::string& line)>;

    static void setMode(Mode mode);
    static Mode mode();
    // Where print mode writes; empty for stderr.
    static void setPrinter(Printer printer);

    // The system's settings app (the address "app-settings:"), in either mode: no desktop program opens
    // that address. Without one, the address is handled as any other.
    static void setSettingsApp(std::function<void()> app);

    // False when xdg-open could not be started; printing always succeeds.
    static bool open(const std::string& address);
};
