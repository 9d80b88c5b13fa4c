/*
 * Implements the BoxBrowserTest fixture. SetUp launches the application over freshly reset shared
 * services, and TearDown stops a waiting sheet and drains pending work before resetting them
 * again. open takes the browser from its storyboard, sets the folder and the upload hand-over, and
 * pushes it on the root navigation controller. untilHudCycle and until drive the main loop under a
 * bound, and the remaining helpers count API requests, write recordings and build folder listings.
 */
#include "BoxBrowserTestSupport.h"

#include "app/AppDelegate.h"
#include "app/ApplicationResources.h"
#include "cloud/box/BoxAuthManager.h"
#include "passcode/PasscodeCoordinator.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "shared/AppServices.h"

#include <fstream>

// The base fixture comes first; the passcode coordinator and shared services are reset before a
// new AppDelegate launches, so no state from an earlier test reaches it.
void BoxBrowserTest::SetUp() {
    BoxServiceTest::SetUp();
    registerApplicationResources();
    driver = std::make_unique<ScreenDriver>();
    PasscodeCoordinator::resetSharedCoordinator();
    resetAppServices();
    application = std::make_shared<AppDelegate>();
    UIApplication::sharedApplication().launch(application);
    driver->settle();
}

void BoxBrowserTest::TearDown() {
    // Cancels any waiting sheet, then gives background queues up to 5 s to go idle before the
    // driver goes away; whether they did is ignored.
    ASWebAuthenticationSession::cancelWaitingSession();
    driver->settle();
    (void)DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(5));
    driver.reset();
    PasscodeCoordinator::resetSharedCoordinator();
    resetAppServices();
}

std::shared_ptr<BoxNetViewController> BoxBrowserTest::open(const std::string& folderId, bool upload,
                                                           UploadList files) {
    auto screen = std::dynamic_pointer_cast<BoxNetViewController>(
        UIStoryboard::storyboardWithName("BoxNetSB")
            ->instantiateViewControllerWithIdentifier("BoxNetViewController"));
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    screen->setTitle("Box");
    screen->folderId = folderId;
    screen->isUploadFiles = upload;
    screen->arrUploadFiles = std::move(files);
    auto navigation =
        std::dynamic_pointer_cast<UINavigationController>(application->window()->rootViewController());
    EXPECT_TRUE(navigation);
    if (!navigation) return nullptr;
    // With a stored token the push starts a load under the HUD, so it waits for a whole HUD cycle;
    // without one there is nothing to wait for beyond settling.
    if (BoxAuthManager::storedAccessToken()) {
        EXPECT_TRUE(untilHudCycle([&] { navigation->pushViewController(screen, false); }));
    } else {
        navigation->pushViewController(screen, false);
        driver->settle();
    }
    return screen;
}

bool BoxBrowserTest::hudShown() const {
    return application->hud() && application->hud()->isShown();
}

bool BoxBrowserTest::untilHudCycle(const std::function<void()>& action) {
    const auto before = application->hud();
    action();
    // Holds once the application's HUD differs from the one before the action and is no longer
    // shown.
    return until([&] { return application->hud() != before && !hudShown(); });
}

bool BoxBrowserTest::until(const std::function<bool()>& predicate) {
    // A road may wait on the real clock (a folder's walk starts 2 s after the folder is made) beside its
    // network work: the bound leaves a machine loaded as a shared runner is room for both.
    const bool held = waitUntil(predicate, 45);
    // Settles whether or not the predicate held in time.
    driver->settle();
    return held;
}

std::size_t BoxBrowserTest::apiRequests(const std::string& method, const std::string& path) const {
    std::size_t count = 0;
    for (const auto& request : const_cast<FakeBoxService&>(fake).apiServer().requests())
        if (request.method == method && request.path == path) ++count;
    return count;
}

std::shared_ptr<File> BoxBrowserTest::recording(const std::string& name, const std::string& bytes) {
    const std::string path = documents() + "/" + name;
    // Binary mode writes the bytes unchanged and replaces any file of that name.
    std::ofstream(path, std::ios::binary) << bytes;
    return std::make_shared<File>(URL::fileURLWithPath(path));
}

std::string BoxBrowserTest::folderItemsBody(const nlohmann::json& entries) {
    // total_count is the entry count with offset 0 and limit 1000, so the listing reads as one
    // complete page.
    return nlohmann::json{
        {"total_count", entries.size()}, {"offset", 0}, {"limit", 1000}, {"entries", entries}}
        .dump();
}
