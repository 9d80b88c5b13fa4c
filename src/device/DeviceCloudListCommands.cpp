/*
 * Registers "clouds", which puts a DriveListVC inside a full-screen navigation controller and
 * presents it over the topmost presented screen. With no argument the list's current path is its
 * download destination: the iCloud folder while the iCloudSync setting is on, else the documents
 * folder. With "upload" it starts in the folder of the home screen's first selected recording and
 * carries the selected file names to send. Every outcome, whether an error or a presentation, ends
 * through finishTouch, which prints it and then the screen before finishing the step.
 */
#include "device/Device.h"

#include "cloud/services/DriveListVC.h"
#include "device/ScreenElements.h"
#include "library/HomeVC.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/DocumentsLayout.h"
#include "shared/SettingsKeys.h"

namespace {

// The home screen is the first controller of the front window's root navigation controller; null
// when there is no window, the root is not a navigation controller, its stack is empty, or the
// bottom of the stack is no HomeVC.
std::shared_ptr<HomeVC> frontHomeScreen() {
    auto window = ScreenElements::frontWindow();
    auto navigation =
        window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
    if (!navigation || navigation->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<HomeVC>(navigation->viewControllers().front());
}

} // namespace

void Device::registerCloudListCommand() {
    using Arguments = std::vector<std::string>;
    using Finish = CommandInterpreter::Finish;
    // Nothing in the application opens the older list of cloud services: "clouds" presents it to download
    // into the home screen's download folder, "clouds upload" to send the home screen's selection.
    interpreter_.registerCommand(
        "clouds", "clouds [upload]", [this](const Arguments& arguments, Finish finish) {
            // Only no argument or the single word "upload" is accepted; "clouds upload now" has
            // two arguments and is refused with the usage.
            if (arguments.size() > 1 || (arguments.size() == 1 && arguments[0] != "upload")) {
                output_ << "usage: clouds [upload]\n";
                finish(CommandInterpreter::Outcome::refused);
                return;
            }
            // With nothing presented there is nothing to present over, so the step ends with an
            // error and no list.
            auto top = ScreenElements::topPresented();
            if (!top) {
                finishTouch(Error{"there is no screen to show the list of clouds over"}, finish);
                return;
            }
            auto list = std::make_shared<DriveListVC>();
            if (arguments.empty()) {
                list->currentPath = NSUserDefaults::standardUserDefaults().boolForKey(SettingsKey::iCloudSync)
                                        ? iCloudFolderPath()
                                        : documentsPath();
            } else {
                auto home = frontHomeScreen();
                // arrTemp is the home screen's edit-mode selection; an empty one leaves nothing to
                // upload.
                if (!home || home->arrTemp.empty()) {
                    finishTouch(Error{"select recordings on the home screen (Edit) first"}, finish);
                    return;
                }
                // The folder comes from the first selected file only: "/docs/a/rec.m4a" gives
                // "/docs/a", and arrUpload then holds bare names such as "rec.m4a".
                list->currentPath = stringByDeletingLastPathComponent(home->arrTemp.front()->path());
                for (const auto& file : home->arrTemp)
                    list->arrUpload.push_back(lastPathComponent(file->path()));
            }
            auto navigation = UINavigationController::initWithRootViewController(list);
            navigation->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
            top->presentViewController(navigation, true);
            finishTouch({}, finish);
        });
}
