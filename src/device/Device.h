#pragma once

#include "device/CommandInterpreter.h"
#include "device/CommandReader.h"
#include "device/DeviceOptions.h"
#include "device/ScreenPrinter.h"
#include "device/TouchInput.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The terminal device: prints the first screen once the work the application queued at start has run,
// then reads commands from a stream (CommandReader), hands each to the main run loop, and runs the loop
// until "quit" or the end of the input. Each command finishes before the next one runs, so a script runs in
// order; typed input may end long work's wait with screen, cancel or quit (setReadsAhead).
//
// The touch commands (tap, type, return, slide, row, swipe, scroll, pull, cancel, page, alert, menu,
// back) act on the front window's top screen (TouchInput) and then print every window, once the work they
// queued on the main queue has run; so do "open URL" (an address handed to the application as the system
// does when a browser returns from a sign-in page; a waiting sign-in sheet of its scheme takes it first),
// "cancel-sign-in" (the waiting sheet's Cancel button), "onboarding" (the onboarding screens in the main
// window), "rate [now]" (a launch counted by the rating prompt, or the prompt asked for at once),
// "sugarsync-login" (the older SugarSync sign-in screen as the shared client's login window; its
// completion's result is printed) and the audio session's events (interrupt begin|end: a call takes the sound
// and gives it back, to be resumed; route unplug|plug: headphones go or come). A permission request prints
// its question; the next line (y or n) answers it. A document picker prints its question; the next line is
// the path, blanks and all (quoted paths for several; nothing cancels). At either, help, screen and quit
// work, and any other line is refused and the question asked again. What the application opens is printed as
// "open ADDRESS" (ApplicationOpener in print mode). "webdav" opens the WebDAV browser (the account form while
// no account is stored) downloading into the home screen's download folder, "webdav upload" the browser
// sending the home screen's edit-mode selection, "webdav account" the account form; each in a navigation
// controller presented over the main window.
//
// Every command first passes CommandGate: under the passcode lock only the touches of the lock and the
// system's and device's own commands run ("! locked"); under a busy display the screen's touches wait
// ("! busy"), and "cancel" is the way back out of the wait.
class Device {
  public:
    // The reader shares in the input: a reader left blocked on it when the run ends reads on after the
    // device is gone. A stream that lasts the process's whole life may be handed over unowned.
    Device(std::shared_ptr<std::istream> input, std::ostream& output);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    CommandInterpreter& interpreter() { return interpreter_; }
    // What "screen" and every finished command print: the key window's top screen (ScreenPrinter).
    void setScreenPrinter(std::function<void(std::ostream&)> printer) { screenPrinter_ = std::move(printer); }
    void printScreen();
    // Writes each command line, after "> ", before what it prints (for scripts, so output reads alone).
    void setEchoCommands(bool echo) { echoCommands_ = echo; }
    // Typed input: while a command does long work, screen, cancel and quit are read and act at once; and
    // between commands, a change of the screen that then holds still (a prompt an answer or a timer
    // brought) is printed without waiting for the next command (watchScreen).
    void setReadsAhead(bool readsAhead) { readsAhead_ = readsAhead; }
    // A script: its first refused step ends the run, since the steps after it were written for a screen
    // that step did not reach.
    void setStopsAtRefusedStep(bool stops) { stopsAtRefusedStep_ = stops; }

    // Returns the process exit code.
    int run();
    // Main thread: waits up to seconds for each reader a run left blocked reading to end (its input ended
    // since); false when one still reads.
    static bool abandonedReadersEnded(double seconds);
    // Main thread: a termination signal or the output's reader gone ends the run as quit does, whatever
    // command is under way.
    void endAsQuit();
    // The first line whose command was refused (a usage, an error, an answer that was none), as
    // "line N: TEXT"; none when every step went through.
    const std::optional<std::string>& firstRefusedStep() const { return firstRefusedStep_; }
    // Why the input could not be read (CommandReader::inputFailure), which ended the run as its end does;
    // none when it could.
    const std::optional<std::string>& inputFailure() const { return inputFailure_; }

  private:
    // Finished work leaves a line of the device's own: "Downloaded NAME" as any download lands, and the
    // line an FTP road ends with ("Logged in to HOST", "Uploaded NAME"). The lines name recordings, so
    // while the passcode lock is up, or the application is in the background (where the lock comes back),
    // they wait, and are printed once the lock is passed, before the screen then printed.
    void traceFinishedWork();
    void printFinishedWork();
    void registerBuiltInCommands();
    void registerTouchCommands();
    void registerOpenURLCommands();
    void registerScreenCommands();
    void registerWebDavCommands();
    void registerAudioSessionCommands();
    void registerRaterCommand();
    // "snapshot FILE.png": the front window as a picture (WindowSnapshot).
    void registerSnapshotCommand();
    // "ftp" opens the FTP screens (DeviceFTPCommands.cpp); "ftp wait" waits for their network work.
    void registerFTPCommands();
    // "clouds [upload]" presents the older list of cloud services (DeviceCloudListCommands.cpp).
    void registerCloudListCommand();
    void waitForFTPQuiet(double startedAt, double quietSince, CommandInterpreter::Finish finish);
    void askPerson(const std::string& question, std::function<void(bool)> answer);
    void askForPaths(const std::string& question, std::function<void(std::vector<std::string>)> answer);
    void printQuestion();
    // A line typed while a question waits: its answer, or help, screen or quit; anything else is refused
    // and the question asked again.
    void answerQuestion(const std::string& line, CommandInterpreter::Finish finish);
    // Runs then on the main queue once the work queued there (and what that queues in turn, timers due now
    // and one-shot timers due within 0.3 s) has run, and the background work has ended (200 s at
    // most); after 100 turns even when work keeps coming, as a busy progress display's does. Meanwhile an
    // alert is printed as it comes, and, each second, a screen whose progress moved.
    void whenIdle(std::function<void()> then);
    // As whenIdle, waiting also for every one-shot timer, whenever it is due (200 s at most): the steps the
    // launch put off a moment, such as a question, come before the first line is read.
    void whenLaunchSettled(std::function<void()> then);
    struct IdleWait {
        std::chrono::steady_clock::time_point startedAt;
        double startedOnLoop = 0;        // on the main run loop's clock, which the timers keep
        double delayedStepsWithin = 0.3; // the one-shot timers waited for: due this long after the start
        int turnsLeft = 100;
        std::chrono::steady_clock::time_point lastPrint{};
        std::string lastScreen;
    };
    void waitForIdle(std::function<void()> then, IdleWait wait);
    void showProgress(IdleWait& wait);
    void finishStep(CommandInterpreter::Outcome outcome);
    // A line read while long work runs: screen, cancel (the work's Cancel button) or quit.
    void interruptLongWork(const std::string& line);
    // Prints the outcome's error, then the screen once the queued work has run, then finishes.
    void finishTouch(const Result<void>& outcome, CommandInterpreter::Finish finish);
    void executeLine(const std::string& line, CommandInterpreter::Finish finish);
    // A line as echoed and named: what a type command types shows as stars unless it lands where it is
    // shown (TouchInput::hidesTyping).
    std::string echoed(const std::string& line);
    // What the echo and the step's name show of a line: echoed, only its beginning when it is too long
    // (readCommandLine), escaped for the terminal.
    std::string shownLine(const std::string& line);
    // Between commands of typed input: looks at the screen every quarter second (main run loop clock) and
    // prints it once it differs from the last print and has held still for a while; a screen that keeps
    // changing (a recording's clock and ruler, a playing position) is not printed. Ends when the next
    // command begins, or while a question waits.
    void watchScreen();
    void lookAtScreen(std::uint64_t watch, std::string previousLook, double stillSince);
    std::string lookAtScreen() const;

    std::shared_ptr<std::istream> input_;
    std::ostream& output_;
    CommandInterpreter interpreter_;
    TouchInput touches_;
    ScreenPrinter printer_{touches_};
    std::function<void(std::ostream&)> screenPrinter_;
    std::function<void(bool)> pendingAnswer_;
    std::function<void(std::vector<std::string>)> pendingPaths_;
    std::string pendingQuestion_;
    std::string currentStep_;
    std::optional<std::string> firstRefusedStep_;
    std::optional<std::string> inputFailure_;
    CommandReader* reader_ = nullptr; // while run() runs
    // Work the device left on the main queue holds it weakly, and does nothing once it is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool echoCommands_ = false;
    bool readsAhead_ = false;
    bool stopsAtRefusedStep_ = false;
    // What the screen looked like at the last print, and which watch of the screen is the current one.
    std::string lastPrintedLook_;
    std::uint64_t screenWatch_ = 0;
    std::vector<NSNotificationCenter::ObserverToken> finishedWorkObservers_;
    std::vector<std::string> finishedWorkLines_; // not yet printed
};
