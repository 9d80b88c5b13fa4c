#pragma once

#include "device/CommandInterpreter.h"
#include "device/DeviceOptions.h"
#include "device/ScreenPrinter.h"
#include "device/TouchInput.h"

#include <functional>
#include <istream>
#include <ostream>

// The terminal device: prints the first screen once the work the application queued at start has run,
// then reads commands from a stream on a thread of its own, hands each to the main run loop, and runs the
// loop until "quit" or the end of the input. Each command finishes before the next one is read, so a script
// runs in order.
//
// The touch commands (tap, type, return, slide, row, swipe, scroll, pull, cancel, page, alert, menu,
// back) act on the front window's top screen (TouchInput) and then print every window, once the work they
// queued on the main queue has run; so do "open URL" (an address handed to the application as the system
// does when a browser returns from a sign-in page; a waiting sign-in sheet of its scheme takes it first),
// "cancel-sign-in" (the waiting sheet's Cancel button), "onboarding" (the onboarding screens in the main
// window), "rate [now]" (a launch counted by the rating prompt, or the prompt asked for at once),
// "sugarsync-login" (the older SugarSync sign-in screen as the shared client's login window; its
// completion's result is printed) and the audio session's events (interrupt begin|end: a call takes the sound and gives it back, to
// be resumed; route unplug|plug: headphones go or come). A permission request prints its question; the next
// line (y or n) answers it. A document picker prints its question; the next line names the paths (nothing
// cancels). What the application opens is printed as "open ADDRESS" (ApplicationOpener in print mode).
// "webdav" opens the WebDAV browser (the account form while no account is stored) downloading into the
// home screen's download folder, "webdav upload" the browser sending the home screen's edit-mode selection,
// "webdav account" the account form; each in a navigation controller presented over the main window.
//
// Every command first passes CommandGate: under the passcode lock only the touches of the lock and the
// system's and device's own commands run ("! locked"); under a busy display the screen's touches wait
// ("! busy"), and "cancel" is the way back out of the wait.
class Device {
  public:
    Device(std::istream& input, std::ostream& output);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    CommandInterpreter& interpreter() { return interpreter_; }
    // What "screen" and every finished command print: the key window's top screen (ScreenPrinter).
    void setScreenPrinter(std::function<void(std::ostream&)> printer) { screenPrinter_ = std::move(printer); }
    void printScreen();
    // Writes each command line, after "> ", before what it prints (for scripts, so output reads alone).
    void setEchoCommands(bool echo) { echoCommands_ = echo; }

    // Returns the process exit code.
    int run();

  private:
    void registerBuiltInCommands();
    void registerTouchCommands();
    void registerOpenURLCommands();
    void registerScreenCommands();
    void registerWebDavCommands();
    void registerAudioSessionCommands();
    void registerRaterCommand();
    // "ftp" opens the FTP screens (DeviceFTPCommands.cpp); "ftp wait" waits for their network work.
    void registerFTPCommands();
    // "clouds [upload]" presents the older list of cloud services (DeviceCloudListCommands.cpp).
    void registerCloudListCommand();
    void waitForFTPQuiet(double startedAt, double quietSince, CommandInterpreter::Finish finish);
    void askPerson(const std::string& question, std::function<void(bool)> answer);
    void askForPaths(const std::string& question, std::function<void(std::vector<std::string>)> answer);
    // Runs then on the main queue once the work queued there (and what that queues in turn, and timers due
    // now) has run; after turnsLeft turns even when work keeps coming, as a busy progress display's does.
    void whenIdle(std::function<void()> then, int turnsLeft = 100);
    // Prints the outcome's error, then the screen once the queued work has run, then finishes.
    void finishTouch(const Result<void>& outcome, CommandInterpreter::Finish finish);
    void executeLine(const std::string& line, CommandInterpreter::Finish finish);

    std::istream& input_;
    std::ostream& output_;
    CommandInterpreter interpreter_;
    TouchInput touches_;
    ScreenPrinter printer_{touches_};
    std::function<void(std::ostream&)> screenPrinter_;
    std::function<void(bool)> pendingAnswer_;
    std::function<void(std::vector<std::string>)> pendingPaths_;
    bool echoCommands_ = false;
};
