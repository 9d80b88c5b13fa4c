#include "device/Device.h"

#include "app/SharedAppDelegate.h"
#include "cloud/sugarsync/SugarSyncClient.h"
#include "cloud/sugarsync/SugarSyncLoginViewController.h"
#include "cloud/webdav/WebDavAccount.h"
#include "cloud/webdav/WebDavListController.h"
#include "cloud/webdav/WebDavLogin.h"
#include "shared/DocumentsLayout.h"
#include "shared/UploadList.h"
#include "library/HomeVC.h"
#include "cloud/box/BOXAuthenticationPickerViewController.h"
#include "onboarding/IntroVC.h"
#include "platform/foundation/NSUserDefaults.h"
#include "settings/AppRater.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TerminalText.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/system/PermissionPrompt.h"
#include "platform/system/UIDocumentPickerViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/SettingsKeys.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

Device::Device(std::istream& input, std::ostream& output)
    : input_(input), output_(output), interpreter_(output),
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
}

Device::~Device() {
    PermissionPrompt::setAsker({});
    UIDocumentPickerViewController::setChooser({});
    ApplicationOpener::setPrinter({});
}

void Device::askPerson(const std::string& question, std::function<void(bool)> answer) {
    output_ << "? " << escapeControlCharacters(question) << "\n";
    output_.flush();
    pendingAnswer_ = std::move(answer);
}

void Device::askForPaths(const std::string& question, std::function<void(std::vector<std::string>)> answer) {
    output_ << "? " << escapeControlCharacters(question) << "\n";
    output_.flush();
    pendingPaths_ = std::move(answer);
}

void Device::executeLine(const std::string& line, CommandInterpreter::Finish finish) {
    if (pendingPaths_) {
        auto answer = std::exchange(pendingPaths_, nullptr);
        answer(splitCommandLine(line));
        finishTouch({}, std::move(finish));
        return;
    }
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

void Device::whenIdle(std::function<void()> then, int turnsLeft) {
    DispatchQueue::main().async([this, then = std::move(then), turnsLeft]() mutable {
        // Laying out makes the cells in view, which may start work of their own (a row's duration).
        UIApplication::sharedApplication().layoutWindows();
        if (turnsLeft > 0 && RunLoop::main().hasWorkDueNow()) {
            whenIdle(std::move(then), turnsLeft - 1);
            return;
        }
        // Background work the screen started (durations, listings) reports through the main queue: a
        // person sees its result a moment later, so the print waits for it, but not for long.
        if (turnsLeft > 0 && !DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(2))) {
            whenIdle(std::move(then), turnsLeft - 1);
            return;
        }
        then();
    });
}

void Device::finishTouch(const Result<void>& outcome, CommandInterpreter::Finish finish) {
    if (!outcome) output_ << "! " << escapeControlCharacters(outcome.error().localizedDescription) << "\n";
    whenIdle([this, finish] {
        printScreen();
        finish(CommandInterpreter::Outcome::carryOn);
    });
}

void Device::registerTouchCommands() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    const auto needs = [this](const Arguments& arguments, std::size_t count, const char* usage,
                              Finish& finish) {
        if (arguments.size() == count) return true;
        output_ << "usage: " << usage << "\n";
        finish(CommandInterpreter::Outcome::carryOn);
        return false;
    };
    interpreter_.registerCommand("tap", "tap ID|LABEL",
                                 [this, needs](const Arguments& arguments, Finish finish) {
                                     if (needs(arguments, 1, "tap ID|LABEL", finish))
                                         finishTouch(touches_.tap(arguments[0]), finish);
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
                                         const auto section = parseWholeNumber(arguments[0]);
                                         const auto row = parseWholeNumber(arguments[1]);
                                         if (!section || !row) {
                                             finishTouch(Error{"rows are numbered 0, 1, 2, ..."}, finish);
                                             return;
                                         }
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
    interpreter_.registerCommand("alert", "alert BUTTON",
                                 [this, needs](const Arguments& arguments, Finish finish) {
                                     if (needs(arguments, 1, "alert BUTTON", finish))
                                         finishTouch(touches_.tapAlertButton(arguments[0]), finish);
                                 });
    interpreter_.registerCommand("menu", "menu ITEM",
                                 [this, needs](const Arguments& arguments, Finish finish) {
                                     if (needs(arguments, 1, "menu ITEM", finish))
                                         finishTouch(touches_.chooseMenuItem(arguments[0]), finish);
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
            finish(CommandInterpreter::Outcome::carryOn);
            return;
        }
        finishTouch(touches_.pullToRefresh(arguments.empty() ? std::nullopt : std::optional(arguments[0])),
                    finish);
    });
    interpreter_.registerCommand("cancel", "cancel", [this](const Arguments&, Finish finish) {
        finishTouch(touches_.cancelSearch(), finish);
    });
    interpreter_.registerCommand(
        "page", "page next|previous|N [ID]", [this](const Arguments& arguments, Finish finish) {
            const auto number = arguments.empty() ? std::nullopt : parseWholeNumber(arguments[0]);
            const bool known =
                !arguments.empty() && (arguments[0] == "next" || arguments[0] == "previous" || number);
            if (!known || arguments.size() > 2) {
                output_ << "usage: page next|previous|N [ID]\n";
                finish(CommandInterpreter::Outcome::carryOn);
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
        // As the system hands an address back from a browser: a waiting sign-in sheet takes its own
        // callback, anything else goes to the application's open-URL entry.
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
        window->setRootViewController(
            UINavigationController::initWithRootViewController(std::make_shared<IntroVC>()));
        finishTouch({}, finish);
    });
    interpreter_.registerCommand("sugarsync-login", "sugarsync-login", [this](const Arguments&, Finish finish) {
        // Nothing in the application opens the older SugarSync sign-in screen: here it is shown over the
        // top screen as the shared client's login window, and its completion's result is printed.
        auto delegate = sharedAppDelegate();
        auto client = delegate ? delegate->sugarSyncClient : nullptr;
        auto root = delegate && delegate->window() ? delegate->window()->rootViewController() : nullptr;
        if (!client || !root) {
            finishTouch(Error{"the application has no SugarSync client or no screen to show the sign-in over"},
                        finish);
            return;
        }
        auto screen = std::make_shared<SugarSyncLoginViewController>();
        auto wrapper = UINavigationController::initWithRootViewController(screen);
        client->setLoginWindow(screen);
        screen->setClient(client);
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
        while (presenter && presenter->presentedViewController()) presenter = presenter->presentedViewController();
        if (!presenter) {
            finishTouch(Error{"the application has no screen to present the Box accounts over"}, finish);
            return;
        }
        presenter->presentViewController(
            UINavigationController::initWithRootViewController(std::make_shared<BOXAuthenticationPickerViewController>()),
            true);
        finishTouch({}, finish);
    });
}

void Device::registerWebDavCommands() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    interpreter_.registerCommand(
        "webdav", "webdav [upload|account]", [this](const Arguments& arguments, Finish finish) {
            const std::string mode = arguments.empty() ? "" : arguments[0];
            if (arguments.size() > 1 || (mode != "" && mode != "upload" && mode != "account")) {
                output_ << "usage: webdav [upload|account]\n";
                finish(CommandInterpreter::Outcome::carryOn);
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
            if (mode == "account" || (mode == "" && WebDavAccount::stored().login.empty())) {
                screen = std::make_shared<WebDavLogin>();
            } else {
                auto browser = std::make_shared<WebDavListController>();
                if (mode == "upload") {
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
                    browser->downloadPath = NSUserDefaults::standardUserDefaults().boolForKey(SettingsKey::iCloudSync)
                                                ? iCloudFolderPath()
                                                : documentsPath();
                }
                screen = browser;
            }
            root->presentViewController(UINavigationController::initWithRootViewController(screen), true);
            finishTouch({}, finish);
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
            finish(CommandInterpreter::Outcome::carryOn);
            return;
        }
        auto rater = AppRater::sharedInstance();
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
    const auto sessionEvent = [this](const std::string& name, const std::string& first, std::function<void()> onFirst,
                                     const std::string& second, std::function<void()> onSecond) {
        const std::string usage = name + " " + first + "|" + second;
        interpreter_.registerCommand(name, usage, [=, this](const Arguments& arguments, Finish finish) {
            if (arguments.size() != 1 || (arguments[0] != first && arguments[0] != second)) {
                output_ << "usage: " << usage << "\n";
                finish(CommandInterpreter::Outcome::carryOn);
                return;
            }
            arguments[0] == first ? onFirst() : onSecond();
            finishTouch({}, finish);
        });
    };
    auto& session = AudioSession::sharedInstance();
    sessionEvent(
        "interrupt", "begin", [&session] { session.postInterruption(AudioSessionInterruptionType::began); }, "end",
        [&session] {
            session.postInterruption(AudioSessionInterruptionType::ended, AudioSessionInterruptionOptionShouldResume);
        });
    sessionEvent(
        "route", "unplug",
        [&session] { session.postRouteChange(AudioSessionRouteChangeReason::oldDeviceUnavailable); }, "plug",
        [&session] { session.postRouteChange(AudioSessionRouteChangeReason::newDeviceAvailable); });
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
    interpreter_.registerCommand(
        "wait", "wait SECONDS", [this](const auto& arguments, CommandInterpreter::Finish finish) {
            // Nothing is read while a wait runs, not even quit: an endless one would hang the device for
            // good.
            constexpr double day = 24 * 60 * 60;
            const auto seconds = arguments.size() == 1 ? parseFiniteNumber(arguments[0]) : std::nullopt;
            if (!seconds || *seconds < 0 || *seconds > day) {
                output_ << "! wait takes a number of seconds from 0 to 86400 (a day)\n";
                finish(CommandInterpreter::Outcome::carryOn);
                return;
            }
            DispatchQueue::main().asyncAfter(*seconds, [this, finish] {
                whenIdle([this, finish] {
                    printScreen();
                    finish(CommandInterpreter::Outcome::carryOn);
                });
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
    const auto finished = [progress](CommandInterpreter::Outcome outcome) {
        std::lock_guard lock(progress->mutex);
        progress->finished = true;
        progress->quit = outcome == CommandInterpreter::Outcome::quit;
        progress->done.notify_all();
    };
    // The first screen, once the work the application queued as it started has run.
    whenIdle([this, finished] {
        printScreen();
        finished(CommandInterpreter::Outcome::carryOn);
    });

    // Reads one line at a time, each once the main loop has finished what came before.
    std::thread reader([this, progress, finished] {
        std::string line;
        while (true) {
            {
                std::unique_lock lock(progress->mutex);
                progress->done.wait(lock, [&] { return progress->finished; });
                if (progress->quit) break;
                progress->finished = false;
            }
            if (!std::getline(input_, line)) break;
            RunLoop::main().post([this, line, finished] {
                if (echoCommands_) output_ << "> " << escapeControlCharacters(line) << "\n";
                executeLine(line, finished);
            });
        }
        RunLoop::main().stop();
    });
    RunLoop::main().run();
    reader.join();
    output_.flush();
    return 0;
}
