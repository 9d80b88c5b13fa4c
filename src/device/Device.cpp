/*
 * Drives the application from typed or scripted command lines. Each line goes to a pending system
 * question if one waits. Otherwise it is checked against the command gate and run by the
 * interpreter, and once the application has settled the resulting screen is printed and the step
 * is handed back to the command reader. The registered commands turn words into touches, opened
 * addresses, presented screens, audio-session notifications and snapshots, and nearly all of them
 * end through finishTouch. Waiting for idle is a chain of main-queue blocks that lays out windows
 * and waits out due work, near one-shot timers and busy background queues, printing alerts or
 * progress meanwhile. Between commands, when reading ahead, a watch chain prints the screen once a
 * change has held still; permission prompts, document pickers, notices and finished-work lines
 * reach the same output, and each block queued here checks a weak handle to the device first.
 */
#include "device/Device.h"

#include "device/CommandGate.h"
#include "device/CommandLineBound.h"
#include "device/ScreenElements.h"
#include "device/WindowSnapshot.h"

#include "app/SharedAppDelegate.h"
#include "cloud/box/BOXAuthenticationPickerViewController.h"
#include "cloud/ftp/FTPTrace.h"
#include "cloud/sugarsync/SugarSyncClient.h"
#include "cloud/sugarsync/SugarSyncLoginViewController.h"
#include "cloud/webdav/WebDavAccount.h"
#include "cloud/webdav/WebDavListController.h"
#include "cloud/webdav/WebDavLogin.h"
#include "library/HomeVC.h"
#include "onboarding/IntroVC.h"
#include "passcode/PasscodeCoordinator.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/TerminalText.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/foundation/URL.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/system/PermissionPrompt.h"
#include "platform/system/SystemNotice.h"
#include "platform/system/UIDocumentPickerViewController.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "settings/AppRater.h"
#include "shared/DocumentsLayout.h"
#include "shared/LandDownload.h"
#include "shared/SettingsKeys.h"
#include "shared/UploadList.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace {
// Between commands of typed input, the screen is looked at this often, and a change is printed once the
// screen has looked the same for stillFor: long enough that a clock ticking each second, or a moving
// position, never counts as still.
constexpr double lookInterval = 0.25;
constexpr double stillFor = 1.2;
// After the run, a reader between lines ends at once; one blocked reading a terminal is not waited for.
constexpr double readerEndAfterQuit = 0.2;

// Readers left blocked reading after their run, kept whole for their threads until the process ends.
std::vector<std::unique_ptr<CommandReader>>& abandonedReaders() {
    // One list for the whole process, filled by run when a reader does not end in time and checked
    // by abandonedReadersEnded; owning the readers here keeps an abandoned reader's object alive
    // while its thread may still run.
    static Shared<std::vector<std::unique_ptr<CommandReader>>> readers;
    return *readers;
}

// A name typed without quotes: its words, one blank between them.
std::string joinedWords(const std::vector<std::string>& words) {
    // Example: {"Play", "All"} gives "Play All"; an empty list gives an empty string, and a blank
    // is put before a word only once something has been joined.
    std::string joined;
    for (const auto& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// True when a printed screen has an alert or a sheet on show.
bool showsAlert(const std::string& screen) {
    // Only lines that begin at the first column count, so an indented alert line is not matched;
    // the word must stand alone or be followed by a blank, so a line starting "alerts" does not
    // match.
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("alert ") || line == "alert" || line.starts_with("sheet ") || line == "sheet")
            return true;
    }
    return false;
}

// True when a printed screen has a progress bar or a spinner on show.
bool showsProgress(const std::string& screen) {
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        // Unlike showsAlert, indented lines count here: leading blanks are skipped first, and
        // lines of blanks only are passed over. "busy" is matched as a bare prefix, with no blank
        // required after it.
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const std::string_view text = std::string_view(line).substr(start);
        if (text.starts_with("progress ") || text.starts_with("busy") ||
            text.starts_with("overlay: progress ") || text.starts_with("overlay: busy"))
            return true;
    }
    return false;
}
} // namespace

// screenPrinter_ wraps printer_ in a callable, so showProgress can print into a string stream and
// printScreen into output_ through the same function. All registration calls fill interpreter_
// before any line is read; reading only starts in run.
Device::Device(std::shared_ptr<std::istream> input, std::ostream& output)
    : input_(std::move(input)), output_(output), interpreter_(output),
      screenPrinter_([this](std::ostream& out) { printer_.print(out); }) {
    registerBuiltInCommands();
    registerTouchCommands();
    registerOpenURLCommands();
    registerScreenCommands();
    registerWebDavCommands();
    registerAudioSessionCommands();
    registerRaterCommand();
    registerFTPCommands();
    registerCloudListCommand();
    registerSnapshotCommand();
    // These hooks make the application's system-facing calls reach the terminal: permission
    // questions and document pickers become pending questions answered by the next line, while
    // opened applications and system notices are printed as single escaped lines. The destructor
    // resets each of them.
    PermissionPrompt::setAsker([this](const std::string& question, std::function<void(bool)> answer) {
        askPerson(question, std::move(answer));
    });
    UIDocumentPickerViewController::setChooser(
        [this](const std::string& question, UIDocumentPickerViewController::Answer answer) {
            askForPaths(question, std::move(answer));
        });
    ApplicationOpener::setPrinter([this](const std::string& line) {
        output_ << escapeControlCharacters(line) << "\n";
        output_.flush();
    });
    // The settings app of this device is its start line: what was answered no is given back there.
    ApplicationOpener::setSettingsApp([this] {
        output_
            << "open app-settings:\n"
            << "Settings: the device's permissions are set as it starts; to give the microphone back, quit "
               "and start it again with --permissions microphone=yes\n";
        output_.flush();
    });
    SystemNotice::setPrinter([this](const std::string& line) {
        output_ << escapeControlCharacters(line) << "\n";
        output_.flush();
    });
    // Called last, once the hooks are in place, so that finished downloads and FTP trace lines
    // arriving from now on are queued and printed.
    traceFinishedWork();
}

void Device::traceFinishedWork() {
    // Each comes on the thread that did the work; the line is printed on the main thread, between prints.
    const auto printLater = [this, alive = std::weak_ptr<int>(alive_)](std::string line) {
        DispatchQueue::main().async([this, alive, line = std::move(line)] {
            if (!alive.lock()) return;
            finishedWorkLines_.push_back(line);
            printFinishedWork();
        });
    };
    // Gives an empty string when the key is absent or its value is not a string, so a malformed
    // notification still prints its line, such as a "Downloaded " line built from an empty path.
    const auto text = [](const NSNotification& notification, const char* key) {
        const auto found = notification.userInfo.find(key);
        return found != notification.userInfo.end() && found->is_string() ? found->get<std::string>() : "";
    };
    auto& center = NSNotificationCenter::defaultCenter();
    // The observer handles are kept so the destructor can remove exactly these two.
    finishedWorkObservers_ = {
        center.addObserverForName(DownloadDidLandNotification, nullptr, nullptr,
                                  [printLater, text](const NSNotification& notification) {
                                      printLater("Downloaded " +
                                                 lastPathComponent(text(notification, "path")));
                                  }),
        center.addObserverForName(FTPTraceNotification, nullptr, nullptr,
                                  [printLater, text](const NSNotification& notification) {
                                      printLater(text(notification, "line"));
                                  }),
    };
}

void Device::printFinishedWork() {
    // Lines stay queued while the command gate's lock is up, and while the application is in the
    // background with passcode protection on; the next printScreen, or the next line to arrive,
    // prints all of them in arrival order.
    if (finishedWorkLines_.empty() || CommandGate::lockIsUp()) return;
    const bool background =
        UIApplication::sharedApplication().applicationState() == UIApplicationState::background;
    if (background && PasscodeCoordinator::sharedCoordinator()->isPasscodeProtectionOn()) return;
    // std::exchange empties the queue before printing, so the loop runs over the moved-out lines
    // and the member is left empty.
    for (const auto& line : std::exchange(finishedWorkLines_, {}))
        output_ << escapeControlCharacters(line) << "\n";
    output_.flush();
}

Device::~Device() {
    // Each hook is reset to an empty function so system calls made after the device ends no longer
    // reach its members.
    PermissionPrompt::setAsker({});
    UIDocumentPickerViewController::setChooser({});
    ApplicationOpener::setPrinter({});
    ApplicationOpener::setSettingsApp({});
    SystemNotice::setPrinter({});
    for (const auto& observer : finishedWorkObservers_)
        NSNotificationCenter::defaultCenter().removeObserver(observer);
}

void Device::askPerson(const std::string& question, std::function<void(bool)> answer) {
    // A new question replaces any earlier pending text and yes/no callback; the earlier callback
    // is dropped without being called. Until an answer is given, executeLine routes every line to
    // answerQuestion.
    pendingQuestion_ = question;
    pendingAnswer_ = std::move(answer);
    printQuestion();
}

void Device::askForPaths(const std::string& question, std::function<void(std::vector<std::string>)> answer) {
    // Same as askPerson, but the callback takes a list of paths; it is kept apart from
    // pendingAnswer_ so answerQuestion can tell which kind of answer is awaited.
    pendingQuestion_ = question;
    pendingPaths_ = std::move(answer);
    printQuestion();
}

void Device::printQuestion() {
    output_ << "? " << escapeControlCharacters(pendingQuestion_) << "\n";
    output_.flush();
}

void Device::executeLine(const std::string& line, CommandInterpreter::Finish finish) {
    ++screenWatch_; // the command prints what it changes
    // While either callback is pending, every line, commands included, goes to answerQuestion.
    // Otherwise a non-comment line whose first word the command gate refuses ends as a refused
    // touch with the gate's text, and the interpreter never sees it.
    if (!pendingAnswer_ && !pendingPaths_) {
        const auto words = splitCommandLine(line);
        if (!words.empty() && !words.front().starts_with('#')) {
            if (const auto refused = CommandGate::refusal(words.front())) {
                finishTouch(Error{*refused}, std::move(finish));
                return;
            }
        }
        interpreter_.execute(line, std::move(finish));
        return;
    }
    answerQuestion(line, std::move(finish));
}

void Device::answerQuestion(const std::string& line, CommandInterpreter::Finish finish) {
    const auto words = splitCommandLine(line);
    if (!words.empty() && words.front().starts_with('#')) { // a script's comment answers nothing
        finish(CommandInterpreter::Outcome::carryOn);
        return;
    }
    // These words leave a question a way out; a path that is one of them can be given in quotes.
    const bool unquoted = line.find('"') == std::string::npos;
    // word is set only for a single word in a line with no quote. "quit" ends the run, but
    // "\"quit\"" is kept as text, so a path named quit can still be given; "yes please" sets no
    // word and is refused by a yes/no question.
    const std::string word = words.size() == 1 && unquoted ? words.front() : "";
    if (word == "quit") {
        finish(CommandInterpreter::Outcome::quit);
        return;
    }
    // help and screen reprint the question after their output, so the person sees what is still
    // waiting, and the step carries on without answering it.
    if (word == "help" || word == "screen") {
        if (word == "screen")
            printScreen();
        else if (pendingPaths_)
            output_ << "a path answers (in \"quotes\" when it starts with one; several quoted paths when the "
                       "question takes several), an empty line cancels; also: screen, quit\n";
        else
            output_ << "y or n answers; also: screen, quit\n";
        printQuestion();
        finish(CommandInterpreter::Outcome::carryOn);
        return;
    }
    if (pendingPaths_) {
        // The callback is taken out of pendingPaths_ before it is called, so a callback that asks
        // a new question sets fresh pending state that this answer does not clear. Any other line,
        // an empty one included, is handed to splitPathAnswer.
        auto answer = std::exchange(pendingPaths_, nullptr);
        answer(splitPathAnswer(line));
        finishTouch({}, std::move(finish));
        return;
    }
    // Only these four lowercase words answer a yes/no question; anything else, such as "Y" or
    // "maybe", prints the hint, repeats the question and refuses the step while the question stays
    // pending.
    if (word != "y" && word != "yes" && word != "n" && word != "no") {
        output_ << "! answer y or n (help, screen and quit work here too)\n";
        printQuestion();
        finish(CommandInterpreter::Outcome::refused);
        return;
    }
    auto answer = std::exchange(pendingAnswer_, nullptr);
    // As with paths, the callback runs first and the screen is printed once the application has
    // settled, so what the answer caused is shown.
    answer(word == "y" || word == "yes");
    finishTouch({}, std::move(finish));
}

void Device::whenIdle(std::function<void()> then) {
    // The ordinary wait after a touch: IdleWait's own default for delayedStepsWithin decides how
    // far ahead a one-shot timer may be and still be waited for.
    IdleWait wait;
    wait.startedAt = std::chrono::steady_clock::now();
    wait.startedOnLoop = RunLoop::main().now();
    waitForIdle(std::move(then), wait);
}

void Device::whenLaunchSettled(std::function<void()> then) {
    IdleWait wait;
    wait.startedAt = std::chrono::steady_clock::now();
    wait.startedOnLoop = RunLoop::main().now();
    // With an infinite window, every pending one-shot timer counts as a delayed step of the
    // launch, so the wait lasts until none is left or 200 seconds have passed since startedAt.
    wait.delayedStepsWithin = std::numeric_limits<double>::infinity();
    waitForIdle(std::move(then), wait);
}

void Device::waitForIdle(std::function<void()> then, IdleWait wait) {
    // A quit during long work leaves this chain behind on the main queue; it ends with the device.
    DispatchQueue::main().async(
        [this, alive = std::weak_ptr<int>(alive_), then = std::move(then), wait]() mutable {
            // Each check is a new block on the main queue, so blocks the application queued
            // earlier run before it.
            if (!alive.lock()) return;
            // Laying out makes the cells in view, which may start work of their own (a row's duration).
            UIApplication::sharedApplication().layoutWindows();
            // While turnsLeft lasts, work the run loop has due now buys one more turn with no time
            // check; when turns run out, the wait moves on to the timer and background checks.
            if (wait.turnsLeft > 0 && RunLoop::main().hasWorkDueNow()) {
                --wait.turnsLeft;
                waitForIdle(std::move(then), wait);
                return;
            }
            // A step the screen takes a moment later (the passcode checked after its last digit, an alert
            // after a tap) shows with the touch that caused it.
            constexpr auto longestWait = std::chrono::seconds(200);
            // withinTime uses the steady clock, while timer dates are compared on the run loop's
            // own clock, counted from startedOnLoop.
            const bool withinTime = std::chrono::steady_clock::now() - wait.startedAt < longestWait;
            const auto due = RunLoop::main().nextOneShotTimerFireDate();
            // Traced: a touch at loop time 10.0, with delayedStepsWithin set to 0.5, waits for a
            // one-shot timer due at 10.3 but not for one due at 10.8.
            if (due && *due <= wait.startedOnLoop + wait.delayedStepsWithin && withinTime) {
                // The block is scheduled for when the timer is due, clamped at zero for a date
                // already passed, so the timer fires first and the check then repeats.
                DispatchQueue::main().asyncAfter(std::max(0.0, *due - RunLoop::main().now()),
                                                 [this, alive, then = std::move(then), wait] {
                                                     if (alive.lock()) waitForIdle(then, wait);
                                                 });
                return;
            }
            // Background work the screen started (durations, listings, transfers) reports through the main
            // queue: the print waits for it, a while, and meanwhile shows the progress the screen shows.
            if (withinTime && !DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::milliseconds(100))) {
                showProgress(wait);
                waitForIdle(std::move(then), wait);
                return;
            }
            then();
        });
}

// Prints the screen during a long wait only when it differs from the last one printed here and
// either shows an alert or sheet, or, a second into the wait, shows a progress bar or spinner no
// more than once a second. Traced: "progress 40%" prints at 1.5 s, a change at 2.0 s is skipped,
// and one at 2.6 s prints. From one second on, the reader is told the work is long.
void Device::showProgress(IdleWait& wait) {
    const auto now = std::chrono::steady_clock::now();
    const bool longWork = now - wait.startedAt >= std::chrono::seconds(1);
    if (longWork && reader_) reader_->setLongWork(true);
    std::ostringstream screen;
    screenPrinter_(screen);
    // A screen equal to the last one printed here is never printed twice, whatever it shows.
    if (screen.str() == wait.lastScreen) return;
    // An alert that comes and goes while the work runs (its success) is printed as it comes; a screen
    // that shows the work going on (a progress bar, a spinner) once a second at most ("Uploading… 40%").
    const bool alert = showsAlert(screen.str());
    const bool progress =
        longWork && now - wait.lastPrint >= std::chrono::seconds(1) && showsProgress(screen.str());
    if (!alert && !progress) return;
    output_ << screen.str();
    output_.flush();
    wait.lastPrint = now;
    wait.lastScreen = screen.str();
}

void Device::finishTouch(const Result<void>& outcome, CommandInterpreter::Finish finish) {
    // Touch commands end here. A failure's text is printed at once with "! ", and the screen only
    // after the application is idle, so a refused touch still shows the screen it left; the
    // outcome passed on is refused when outcome held an error, otherwise carryOn.
    if (!outcome) output_ << "! " << escapeControlCharacters(outcome.error().localizedDescription) << "\n";
    whenIdle([this, finish, refused = !outcome] {
        printScreen();
        finish(refused ? CommandInterpreter::Outcome::refused : CommandInterpreter::Outcome::carryOn);
    });
}

void Device::registerTouchCommands() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    // Checks for an exact argument count; on a mismatch it prints the usage, refuses the step
    // itself and returns false, so the caller simply returns.
    const auto needs = [this](const Arguments& arguments, std::size_t count, const char* usage,
                              Finish& finish) {
        if (arguments.size() == count) return true;
        output_ << "usage: " << usage << "\n";
        finish(CommandInterpreter::Outcome::refused);
        return false;
    };
    interpreter_.registerCommand("tap", "tap ID|LABEL", [this](const Arguments& arguments, Finish finish) {
        // A label with blanks needs no quotes: the words after tap are the one name.
        if (arguments.empty()) {
            output_ << "usage: tap ID|LABEL\n";
            finish(CommandInterpreter::Outcome::refused);
            return;
        }
        // For example, "tap Play All" taps the element named "Play All".
        finishTouch(touches_.tap(joinedWords(arguments)), finish);
    });
    interpreter_.registerCommand("type", "type ID TEXT",
                                 [this, needs](const Arguments& arguments, Finish finish) {
                                     if (needs(arguments, 2, "type ID \"TEXT\"", finish))
                                         finishTouch(touches_.type(arguments[0], arguments[1]), finish);
                                 });
    for (const char* name : {"row", "swipe"}) {
        const std::string command = name;
        interpreter_.registerCommand(command, command + " SECTION ROW",
                                     [this, needs, command](const Arguments& arguments, Finish finish) {
                                         const std::string usage = command + " SECTION ROW";
                                         if (!needs(arguments, 2, usage.c_str(), finish)) return;
                                         // Both numbers must parse before anything is touched;
                                         // "row 0 x" is refused with the numbering hint.
                                         const auto section = parseWholeNumber(arguments[0]);
                                         const auto row = parseWholeNumber(arguments[1]);
                                         if (!section || !row) {
                                             finishTouch(Error{"rows are numbered 0, 1, 2, ..."}, finish);
                                             return;
                                         }
                                         // One registration loop serves both names; the captured
                                         // command string picks tapRow or swipeRow.
                                         finishTouch(command == "row" ? touches_.tapRow(*section, *row)
                                                                      : touches_.swipeRow(*section, *row),
                                                     finish);
                                     });
    }
    interpreter_.registerCommand(
        "scroll", "scroll up|down", [this, needs](const Arguments& arguments, Finish finish) {
            if (!needs(arguments, 1, "scroll up|down", finish)) return;
            if (arguments[0] != "up" && arguments[0] != "down") {
                finishTouch(Error{"scroll up or scroll down"}, finish);
                return;
            }
            finishTouch(touches_.scroll(arguments[0] == "up" ? TouchInput::ScrollDirection::up
                                                             : TouchInput::ScrollDirection::down),
                        finish);
        });
    // As for tap, the words after alert or menu are the one title.
    interpreter_.registerCommand("alert", "alert BUTTON", [this](const Arguments& arguments, Finish finish) {
        if (arguments.empty()) {
            output_ << "usage: alert BUTTON\n";
            finish(CommandInterpreter::Outcome::refused);
            return;
        }
        finishTouch(touches_.tapAlertButton(joinedWords(arguments)), finish);
    });
    interpreter_.registerCommand("menu", "menu ITEM", [this](const Arguments& arguments, Finish finish) {
        if (arguments.empty()) {
            output_ << "usage: menu ITEM\n";
            finish(CommandInterpreter::Outcome::refused);
            return;
        }
        finishTouch(touches_.chooseMenuItem(joinedWords(arguments)), finish);
    });
    interpreter_.registerCommand(
        "back", "back", [this](const Arguments&, Finish finish) { finishTouch(touches_.back(), finish); });
    interpreter_.registerCommand("return", "return ID",
                                 [this, needs](const Arguments& arguments, Finish finish) {
                                     if (needs(arguments, 1, "return ID", finish))
                                         finishTouch(touches_.pressReturn(arguments[0]), finish);
                                 });
    interpreter_.registerCommand("slide", "slide ID VALUE",
                                 [this, needs](const Arguments& arguments, Finish finish) {
                                     if (needs(arguments, 2, "slide ID VALUE", finish))
                                         finishTouch(touches_.slide(arguments[0], arguments[1]), finish);
                                 });
    interpreter_.registerCommand("pull", "pull [ID]", [this](const Arguments& arguments, Finish finish) {
        if (arguments.size() > 1) {
            output_ << "usage: pull [ID]\n";
            finish(CommandInterpreter::Outcome::refused);
            return;
        }
        // With no argument the refresh names no element; with one argument it names that element.
        finishTouch(touches_.pullToRefresh(arguments.empty() ? std::nullopt : std::optional(arguments[0])),
                    finish);
    });
    interpreter_.registerCommand("cancel", "cancel", [this](const Arguments&, Finish finish) {
        // Under a busy display the screen takes no touches: cancel is the way back out of its wait.
        finishTouch(CommandGate::busyDisplayUp() ? touches_.cancelWork() : touches_.cancelSearch(), finish);
    });
    interpreter_.registerCommand(
        "page", "page next|previous|N [ID]", [this](const Arguments& arguments, Finish finish) {
            // Only the first argument is parsed: "page 3" and "page 3 list" are numbered steps,
            // and "page next list" is a next step on list; next and previous pass 0 as the number,
            // and more than two arguments are refused.
            const auto number = arguments.empty() ? std::nullopt : parseWholeNumber(arguments[0]);
            const bool known =
                !arguments.empty() && (arguments[0] == "next" || arguments[0] == "previous" || number);
            if (!known || arguments.size() > 2) {
                output_ << "usage: page next|previous|N [ID]\n";
                finish(CommandInterpreter::Outcome::refused);
                return;
            }
            const auto step = arguments[0] == "next"       ? TouchInput::PageStep::next
                              : arguments[0] == "previous" ? TouchInput::PageStep::previous
                                                           : TouchInput::PageStep::number;
            finishTouch(touches_.page(step, number.value_or(0),
                                      arguments.size() == 2 ? std::optional(arguments[1]) : std::nullopt),
                        finish);
        });
    interpreter_.registerCommand("background", "background", [this](const Arguments&, Finish finish) {
        // Moving the application between background and foreground is not a touch, yet finishTouch
        // with an empty result still waits for idle and prints the screen the change left.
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
            finish(CommandInterpreter::Outcome::refused);
            return;
        }
        // As the system hands an address back from a browser: a waiting sign-in sheet takes its own
        // callback, anything else goes to the application's open-URL entry.
        const URL url = URL::URLWithString(arguments[0]);
        // The sign-in session is tried first, and || stops there when it takes the address, so the
        // application's open-URL entry never sees a callback meant for a waiting sign-in.
        const bool taken = ASWebAuthenticationSession::handleOpenedURL(url) ||
                           UIApplication::sharedApplication().deliverOpenURL(url);
        finishTouch(taken ? Result<void>()
                          : Result<void>(Error{"nothing in the application took " + arguments[0]}),
                    finish);
    });
    interpreter_.registerCommand("cancel-sign-in", "cancel-sign-in", [this](const Arguments&, Finish finish) {
        // Refused when no sign-in session was waiting to be cancelled.
        finishTouch(ASWebAuthenticationSession::cancelWaitingSession()
                        ? Result<void>()
                        : Result<void>(Error{"no sign-in is waiting"}),
                    finish);
    });
}

void Device::registerScreenCommands() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    interpreter_.registerCommand("onboarding", "onboarding", [this](const Arguments&, Finish finish) {
        // Nothing in the application opens the onboarding; here it becomes the main window's screen, and
        // leaves a new home screen there when it is skipped or finished.
        auto delegate = UIApplication::sharedApplication().delegate();
        auto window = delegate ? delegate->window() : nullptr;
        if (!window) {
            finishTouch(Error{"the application has no window to show the onboarding in"}, finish);
            return;
        }
        // Replacing the root drops the screens that were there; once a window exists the step
        // always carries on.
        window->setRootViewController(
            UINavigationController::initWithRootViewController(std::make_shared<IntroVC>()));
        finishTouch({}, finish);
    });
    interpreter_.registerCommand(
        "sugarsync-login", "sugarsync-login", [this](const Arguments&, Finish finish) {
            // Nothing in the application opens the older SugarSync sign-in screen: here it is shown over the
            // top screen as the shared client's login window, and its completion's result is printed.
            auto delegate = sharedAppDelegate();
            auto client = delegate ? delegate->sugarSyncClient : nullptr;
            auto root = delegate && delegate->window() ? delegate->window()->rootViewController() : nullptr;
            if (!client || !root) {
                finishTouch(
                    Error{"the application has no SugarSync client or no screen to show the sign-in over"},
                    finish);
                return;
            }
            auto screen = std::make_shared<SugarSyncLoginViewController>();
            auto wrapper = UINavigationController::initWithRootViewController(screen);
            // The shared client and the new screen are linked both ways before presenting. The
            // screen goes over the window's root itself, not over whatever the root may already be
            // presenting.
            client->setLoginWindow(screen);
            screen->setClient(client);
            // The handler holds the navigation wrapper only weakly, so the screen that keeps the
            // handler does not keep its own wrapper alive; if the wrapper is gone by completion,
            // only the result line is printed.
            screen->setCompletionHandler([this, weakWrapper = std::weak_ptr<UINavigationController>(wrapper)](
                                             int result, std::optional<SugarSyncError>) {
                output_ << "SugarSync sign-in result: " << result << "\n";
                if (auto shown = weakWrapper.lock()) shown->dismissViewControllerAnimated(true);
            });
            root->presentViewController(wrapper, true);
            finishTouch({}, finish);
        });
    interpreter_.registerCommand("box-accounts", "box-accounts", [this](const Arguments&, Finish finish) {
        // Nothing in the application opens the older Box accounts road; here it is presented over the top
        // screen, in a navigation controller.
        auto delegate = UIApplication::sharedApplication().delegate();
        auto window = delegate ? delegate->window() : nullptr;
        auto presenter = window ? window->rootViewController() : nullptr;
        // Walks to the top of the presentation stack, so the accounts appear above any screen
        // already presented.
        while (presenter && presenter->presentedViewController())
            presenter = presenter->presentedViewController();
        if (!presenter) {
            finishTouch(Error{"the application has no screen to present the Box accounts over"}, finish);
            return;
        }
        presenter->presentViewController(UINavigationController::initWithRootViewController(
                                             std::make_shared<BOXAuthenticationPickerViewController>()),
                                         true);
        finishTouch({}, finish);
    });
}

void Device::registerWebDavCommands() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    interpreter_.registerCommand(
        "webdav", "webdav [upload|account]", [this](const Arguments& arguments, Finish finish) {
            // Accepts no argument, "upload" or "account"; anything else, or more than one
            // argument, is refused before the window is looked at.
            const std::string mode = arguments.empty() ? "" : arguments[0];
            if (arguments.size() > 1 || (mode != "" && mode != "upload" && mode != "account")) {
                output_ << "usage: webdav [upload|account]\n";
                finish(CommandInterpreter::Outcome::refused);
                return;
            }
            auto delegate = UIApplication::sharedApplication().delegate();
            auto window = delegate ? delegate->window() : nullptr;
            auto root = window ? window->rootViewController() : nullptr;
            if (!root) {
                finishTouch(Error{"the application has no window to show WebDAV in"}, finish);
                return;
            }
            std::shared_ptr<UIViewController> screen;
            // "account" always opens the login; a bare "webdav" opens the login when the stored
            // account has no login name and the browser otherwise; "upload" always opens the
            // browser.
            if (mode == "account" || (mode == "" && WebDavAccount::stored().login.empty())) {
                screen = std::make_shared<WebDavLogin>();
            } else {
                auto browser = std::make_shared<WebDavListController>();
                if (mode == "upload") {
                    // The upload list comes from the home screen only when the root is a
                    // navigation controller whose first screen is HomeVC; otherwise, or with
                    // nothing selected there, the command is refused.
                    auto navigation = std::dynamic_pointer_cast<UINavigationController>(root);
                    auto home = navigation && !navigation->viewControllers().empty()
                                    ? std::dynamic_pointer_cast<HomeVC>(navigation->viewControllers().front())
                                    : nullptr;
                    if (home) browser->arrUpload = uploadPaths(home->arrTemp);
                    if (browser->arrUpload.empty()) {
                        finishTouch(Error{"select recordings on the home screen (Edit) first"}, finish);
                        return;
                    }
                } else {
                    // Where the home screen's downloads go.
                    browser->downloadPath =
                        NSUserDefaults::standardUserDefaults().boolForKey(SettingsKey::iCloudSync)
                            ? iCloudFolderPath()
                            : documentsPath();
                }
                screen = browser;
            }
            root->presentViewController(UINavigationController::initWithRootViewController(screen), true);
            finishTouch({}, finish);
        });
}

void Device::registerSnapshotCommand() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    interpreter_.registerCommand(
        "snapshot", "snapshot FILE.png", [this](const Arguments& arguments, Finish finish) {
            if (arguments.empty()) {
                output_ << "usage: snapshot FILE.png\n";
                finish(CommandInterpreter::Outcome::refused);
                return;
            }
            // The path may contain blanks without quotes: "snapshot my screen.png" writes "my
            // screen.png".
            const std::string path = joinedWords(arguments);
            auto window = ScreenElements::frontWindow();
            const Result<void> written = window
                                             ? WindowSnapshot::writePNG(window, path, ApplicationHome::path())
                                             : Result<void>(Error{"there is no window to take a picture of"});
            // The confirmation line is printed only when the write succeeded; a failure's text is
            // printed by finishTouch instead.
            if (written) output_ << "snapshot " << escapeControlCharacters(path) << "\n";
            finishTouch(written, finish);
        });
}

void Device::registerRaterCommand() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    // Nothing in the application reaches the rater: "rate" counts a launch with it (and makes it, so it
    // counts every later return to the foreground); "rate now" asks at once, as reached thresholds do.
    interpreter_.registerCommand("rate", "rate [now]", [this](const Arguments& arguments, Finish finish) {
        if (arguments.size() > 1 || (arguments.size() == 1 && arguments[0] != "now")) {
            output_ << "usage: rate [now]\n";
            finish(CommandInterpreter::Outcome::refused);
            return;
        }
        auto rater = AppRater::sharedInstance();
        // The two forms reach different entry points of the shared rater, and both then print the
        // settled screen.
        if (arguments.empty())
            rater->appLaunched();
        else
            rater->getApplicationID();
        finishTouch({}, finish);
    });
}

void Device::registerAudioSessionCommands() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    // A command taking one of two words, each posting one of the session's notifications.
    const auto sessionEvent = [this](const std::string& name, const std::string& first,
                                     std::function<void()> onFirst, const std::string& second,
                                     std::function<void()> onSecond) {
        // The usage text is built from the two words, for example "interrupt begin|end"; anything
        // other than exactly one of them is refused.
        const std::string usage = name + " " + first + "|" + second;
        // [=, this] copies the name, words and callbacks into each command, since sessionEvent's
        // parameters end once registration returns.
        interpreter_.registerCommand(name, usage, [=, this](const Arguments& arguments, Finish finish) {
            if (arguments.size() != 1 || (arguments[0] != first && arguments[0] != second)) {
                output_ << "usage: " << usage << "\n";
                finish(CommandInterpreter::Outcome::refused);
                return;
            }
            arguments[0] == first ? onFirst() : onSecond();
            finishTouch({}, finish);
        });
    };
    auto& session = AudioSession::sharedInstance();
    sessionEvent(
        "interrupt", "begin", [&session] { session.postInterruption(AudioSessionInterruptionType::began); },
        "end",
        [&session] {
            session.postInterruption(AudioSessionInterruptionType::ended,
                                     AudioSessionInterruptionOptionShouldResume);
        });
    sessionEvent(
        "route", "unplug",
        [&session] { session.postRouteChange(AudioSessionRouteChangeReason::oldDeviceUnavailable); }, "plug",
        [&session] { session.postRouteChange(AudioSessionRouteChangeReason::newDeviceAvailable); });
}

void Device::printScreen() {
    // A password field once shown keeps what is typed at its name hidden, after its screen has gone too.
    touches_.noteSecureFields();
    // Finished-work lines held back earlier are printed before the screen, so they appear ahead of
    // the screen that follows them.
    printFinishedWork();
    screenPrinter_(output_);
    printer_.printAnnouncements(output_);
    output_.flush();
    // watchScreen compares against the look recorded here, so a screen just printed is not printed
    // again by the watch.
    lastPrintedLook_ = lookAtScreen();
}

std::string Device::lookAtScreen() const {
    std::ostringstream look;
    printer_.look(look);
    return look.str();
}

void Device::watchScreen() {
    // Watching runs only when the reader reads ahead. Bumping screenWatch_ ends any older chain,
    // because each look checks its own number against the counter.
    if (!readsAhead_) return;
    const std::uint64_t watch = ++screenWatch_;
    DispatchQueue::main().asyncAfter(lookInterval, [this, alive = std::weak_ptr<int>(alive_), watch] {
        if (alive.lock()) lookAtScreen(watch, lastPrintedLook_, RunLoop::main().now());
    });
}

void Device::lookAtScreen(std::uint64_t watch, std::string previousLook, double stillSince) {
    // A chain stops for good once executeLine or a newer watch bumps the counter, or while a
    // question waits for its answer; a later watchScreen call, such as the one in finishStep,
    // starts a new chain.
    if (watch != screenWatch_ || pendingAnswer_ || pendingPaths_) return;
    const double now = RunLoop::main().now();
    std::string look = lookAtScreen();
    // A changed look restarts the still clock. An unchanged look that differs from the last print
    // is printed once it has been still long enough; lastPrintedLook_ then matches it, so it is
    // not printed again.
    if (look != previousLook) {
        stillSince = now;
    } else if (look != lastPrintedLook_ && now - stillSince >= stillFor) {
        printScreen();
    }
    DispatchQueue::main().asyncAfter(
        lookInterval, [this, alive = std::weak_ptr<int>(alive_), watch, look = std::move(look), stillSince] {
            if (alive.lock()) lookAtScreen(watch, look, stillSince);
        });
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
    interpreter_.registerCommand(
        "wait", "wait SECONDS", [this](const auto& arguments, CommandInterpreter::Finish finish) {
            // Typed input may end a wait with quit; a script's wait lasts (a day at most).
            constexpr double day = 24 * 60 * 60;
            // One finite number from 0 to 86400 is accepted: "wait 2.5" waits two and a half
            // seconds, while "wait -1" or "wait 1 2" is refused.
            const auto seconds = arguments.size() == 1 ? parseFiniteNumber(arguments[0]) : std::nullopt;
            if (!seconds || *seconds < 0 || *seconds > day) {
                output_ << "! wait takes a number of seconds from 0 to 86400 (a day)\n";
                finish(CommandInterpreter::Outcome::refused);
                return;
            }
            // The reader is put into long-work mode at once, rather than after a second as in
            // showProgress.
            if (reader_) reader_->setLongWork(true);
            // After the delay the usual idle wait still runs, so the screen printed is the settled
            // one and the step ends as carryOn.
            DispatchQueue::main().asyncAfter(*seconds, [this, alive = std::weak_ptr<int>(alive_), finish] {
                if (!alive.lock()) return;
                whenIdle([this, finish] {
                    printScreen();
                    finish(CommandInterpreter::Outcome::carryOn);
                });
            });
        });
}

int Device::run() {
    // Held by pointer: a reader still blocked reading a terminal when a signal ends the run is left to
    // the process's exit.
    auto reader = std::make_unique<CommandReader>(
        input_,
        [this](const std::string& line, int number) {
            // Each complete command line arrives with its number; currentStep_ keeps a printable
            // form of it for the first refused step. A line over the length limit is refused
            // without running, and a pending question is reprinted because the line did not answer
            // it.
            const std::string shown = shownLine(line);
            currentStep_ = "line " + std::to_string(number) + ": " + shown;
            if (echoCommands_) output_ << "> " << shown << "\n";
            if (isTooLong(line)) {
                output_ << "! the line is too long (more than " << longestCommandLine << " bytes): " << shown
                        << "\n";
                if (pendingAnswer_ || pendingPaths_) printQuestion();
                finishStep(CommandInterpreter::Outcome::refused);
                return;
            }
            executeLine(line, [this](CommandInterpreter::Outcome outcome) { finishStep(outcome); });
        },
        [this](const std::string& line, int) {
            // This second callback echoes a line and hands it to interruptLongWork instead of
            // running it as a command.
            if (echoCommands_) output_ << "> " << shownLine(line) << "\n";
            interruptLongWork(line);
        });
    // reader_ is a plain pointer valid only for the run; it is cleared once the main loop returns,
    // and every use elsewhere checks it first.
    reader->setReadsAhead(readsAhead_);
    reader_ = reader.get();
    // The first screen, once the work the application queued as it started has run; the first line once
    // the steps the launch put off have run too (the system's question half a second after the home screen
    // appears), so a line typed or pasted at once answers the question it was typed for.
    whenIdle([this] {
        printScreen();
        whenLaunchSettled([this] {
            watchScreen();
            // finished(false) tells the reader to go on, so no line runs before the launch has
            // settled and the watch has started.
            if (reader_) reader_->finished(false);
        });
    });
    reader->start();
    // Returns only once something, such as endAsQuit, stops the main loop.
    RunLoop::main().run();
    reader_ = nullptr;
    // What still waits on a server is abandoned: the device is ending.
    TerminationRequest::request();
    // A reader after a quit or a signal may be blocked reading a terminal, or a pipe held open.
    const bool joined = reader->joinWithin(readerEndAfterQuit);
    inputFailure_ = reader->inputFailure();
    if (!joined) abandonedReaders().push_back(std::move(reader));
    output_.flush();
    // Always 0; a failure to read input is kept in inputFailure_ rather than returned.
    return 0;
}

bool Device::abandonedReadersEnded(double seconds) {
    // Waits up to seconds for each reader in turn and stops at the first that does not end, so the
    // total wait can be several times seconds; an empty list gives true.
    return std::all_of(abandonedReaders().begin(), abandonedReaders().end(),
                       [seconds](const auto& reader) { return reader->joinWithin(seconds); });
}

std::string Device::shownLine(const std::string& line) {
    // The line is masked, and cut to a quoted beginning when too long, before control characters
    // are escaped, so neither the echo nor currentStep_ shows a hidden field's text.
    return escapeControlCharacters(isTooLong(line) ? quotedBeginning(echoed(line)) : echoed(line));
}

std::string Device::echoed(const std::string& line) {
    const auto words = splitCommandLine(line);
    // Only "type" lines with a field and some text are masked, and only for fields touches_
    // reports as hiding typing. Example: "type pin 1234" on such a field echoes as "type pin
    // ****", one star per character of the words joined with single blanks.
    if (words.size() < 3 || words[0] != "type" || !touches_.hidesTyping(words[1])) return line;
    const std::vector<std::string> typed(words.begin() + 2, words.end());
    return "type " + words[1] + " " + std::string(joinedWords(typed).size(), '*');
}

void Device::endAsQuit() {
    // Must run on the main thread; the reader is told the run ends as a quit, then the main loop
    // stops so run carries on past RunLoop::main().run().
    ASSERT_MAIN_THREAD();
    if (reader_) reader_->finished(true);
    RunLoop::main().stop();
}

void Device::finishStep(CommandInterpreter::Outcome outcome) {
    // What the command printed is seen now, on a pipe too, not when more comes.
    output_.flush();
    // Only the first refused step's text is kept; later refusals do not replace it.
    if (outcome == CommandInterpreter::Outcome::refused && !firstRefusedStep_ && !currentStep_.empty())
        firstRefusedStep_ = currentStep_;
    // With stopsAtRefusedStep_ set, a refused step ends the run as a quit.
    if (outcome == CommandInterpreter::Outcome::refused && stopsAtRefusedStep_)
        outcome = CommandInterpreter::Outcome::quit;
    // A new watch starts after each step that does not quit, so changes the application makes on
    // its own between commands get printed.
    if (outcome != CommandInterpreter::Outcome::quit) watchScreen();
    if (reader_) reader_->finished(outcome == CommandInterpreter::Outcome::quit);
}

void Device::interruptLongWork(const std::string& line) {
    // Only the first word matters: "screen" prints at once, and "cancel" cancels the running work
    // and prints its failure if there is one; any other word does nothing here.
    const std::string word = splitCommandLine(line).front();
    if (word == "screen") {
        printScreen();
    } else if (word == "cancel") {
        auto outcome = touches_.cancelWork();
        if (!outcome)
            output_ << "! " << escapeControlCharacters(outcome.error().localizedDescription) << "\n";
        output_.flush();
    }
    // quit: the reader stops the main loop.
}
