#include "device/Device.h"

#include "cloud/ftp/FTPSettingViewController.h"
#include "cloud/ftp/FTPStoredSettings.h"
#include "cloud/ftp/ListController.h"
#include "cloud/ftp/NetworkManager.h"
#include "cloud/ftp/PutController.h"
#include "device/ScreenElements.h"
#include "library/HomeVC.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"

namespace {

constexpr double quietSecondsBeforeDone = 1.2;
constexpr double longestWaitSeconds = 30;

// The home screen of the main window, when it is there.
std::shared_ptr<HomeVC> homeScreen() {
    auto window = ScreenElements::frontWindow();
    auto navigation =
        window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
    if (!navigation || navigation->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<HomeVC>(navigation->viewControllers().front());
}

Result<void> presentInNavigation(std::shared_ptr<UIViewController> screen) {
    auto top = ScreenElements::topPresented();
    if (!top) return Error{"there is no screen to show the FTP screen over"};
    top->presentViewController(UINavigationController::initWithRootViewController(std::move(screen)), true);
    return {};
}

std::shared_ptr<ListController> rootBrowser(std::vector<std::string> uploads) {
    auto browser = std::make_shared<ListController>();
    browser->strUrl = storedFTPHost();
    browser->arrUploadFiles = std::move(uploads);
    return browser;
}

// Whether an FTP screen of any shown window has a step of its work waiting to start: between the folders
// of a tree scan no network operation runs, and the main thread may be busy removing entries meanwhile.
bool ftpStepWaiting() {
    for (const auto& window : UIApplication::sharedApplication().windows()) {
        for (auto controller = window->rootViewController(); controller;
             controller = controller->presentedViewController()) {
            std::vector<std::shared_ptr<UIViewController>> screens = {controller};
            if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller))
                screens = navigation->viewControllers();
            for (const auto& screen : screens)
                if (auto browser = std::dynamic_pointer_cast<ListController>(screen);
                    browser && browser->hasDelayedStart())
                    return true;
        }
    }
    return false;
}

} // namespace

void Device::registerFTPCommands() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    const std::string usage = "ftp [settings|upload|put|wait]";
    interpreter_.registerCommand("ftp", usage, [this, usage](const Arguments& arguments, Finish finish) {
        const std::string word = arguments.empty() ? "" : arguments[0];
        if (arguments.size() > 1 ||
            (word != "" && word != "settings" && word != "upload" && word != "put" && word != "wait")) {
            output_ << "usage: " << usage << "\n";
            finish(CommandInterpreter::Outcome::refused);
            return;
        }
        if (word == "wait") {
            waitForFTPQuiet(RunLoop::main().now(), RunLoop::main().now(), std::move(finish));
            return;
        }
        if (word == "settings" || (word.empty() && storedFTPHost().empty())) {
            finishTouch(presentInNavigation(std::make_shared<FTPSettingViewController>()), finish);
        } else if (word == "put") {
            finishTouch(presentInNavigation(std::make_shared<PutController>()), finish);
        } else if (word == "upload") {
            std::vector<std::string> uploads;
            if (auto home = homeScreen()) {
                for (const auto& file : home->arrTemp)
                    uploads.push_back(file->path());
            }
            finishTouch(presentInNavigation(rootBrowser(std::move(uploads))), finish);
        } else {
            finishTouch(presentInNavigation(rootBrowser({})), finish);
        }
    });
}

// Runs the main loop until no FTP network operation has been running, and no step of an FTP screen's
// work has been waiting to start, for a while (the screens chain their steps with short delays), or for at
// most longestWaitSeconds (then the step is refused: the work is still going); then prints the screen.
void Device::waitForFTPQuiet(double startedAt, double quietSince, CommandInterpreter::Finish finish) {
    const double now = RunLoop::main().now();
    const bool busy = NetworkManager::sharedInstance().networkOperationCount() > 0 || ftpStepWaiting();
    const double quiet = busy ? now : quietSince;
    if (!busy && now - quiet >= quietSecondsBeforeDone) {
        finishTouch({}, std::move(finish));
        return;
    }
    if (now - startedAt >= longestWaitSeconds) {
        finishTouch(Error{"the FTP work is still going after " +
                          std::to_string(static_cast<int>(longestWaitSeconds)) + " s"},
                    std::move(finish));
        return;
    }
    DispatchQueue::main().asyncAfter(0.05, [this, startedAt, quiet, finish = std::move(finish)]() mutable {
        waitForFTPQuiet(startedAt, quiet, std::move(finish));
    });
}
