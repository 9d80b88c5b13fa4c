/*
 * A fixture for tests of FileListingViewController. SetUp resets the app-wide services and
 * passcode coordinator, forces Reachability to report fixed flags, and creates a fake Google
 * service. It then launches an app delegate and shows a host controller that later presents each
 * browser. TearDown first drains the main loop and global queues, then clears the shared drive
 * service's authorizer and the sign-in before resetting the rest. The helpers read rows from the
 * browser on top of the navigation stack, and each wait runs the main run loop for up to 20
 * seconds.
 */
#include "cloud/drive/OlderDriveBrowserTestSupport.h"

#include "app/AppDelegate.h"
#include "app/ApplicationResources.h"
#include "passcode/PasscodeCoordinator.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/google/GIDSignIn.h"
#include "platform/system/Reachability.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "shared/AppServices.h"
#include "support/ApplicationAlert.h"

#include <chrono>
#include <fstream>
#include <sstream>

void OlderDriveBrowserTest::SetUp() {
    DataFolderTest::SetUp();
    registerApplicationResources();
    PasscodeCoordinator::resetSharedCoordinator();
    resetAppServices();
    // The probe answers with fixed flags, so reachability never depends on the machine's network.
    Reachability::setProbe([] { return Reachability::Flags{true, false, false}; });
    google = std::make_unique<GoogleFakeService>();
    appDelegate = std::make_shared<AppDelegate>();
    UIApplication::sharedApplication().launch(appDelegate);
    driver.settle();
    host = std::make_shared<UIViewController>();
    driver.show(host);
}

void OlderDriveBrowserTest::TearDown() {
    driver.settle();
    (void)DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(5));
    driver.settle();
    // driveService() is reached through the class, so its authorizer would otherwise carry into
    // the next test.
    FileListingViewController::driveService()->authorizer.reset();
    GIDSignIn::sharedInstance().signOut();
    navigation.reset();
    host.reset();
    UIApplication::sharedApplication().reset();
    PasscodeCoordinator::resetSharedCoordinator();
    resetAppServices();
    Reachability::setProbe({});
    google.reset();
    DataFolderTest::TearDown();
}

std::shared_ptr<FileListingViewController>
OlderDriveBrowserTest::showRoot(const std::vector<std::string>& uploads, bool signIn) {
    // Downloads go to the test's Documents folder, and the given paths become the upload list.
    auto browser = std::make_shared<FileListingViewController>();
    browser->downloadPath = documents();
    browser->arrFilesToUpload = uploads;
    navigation = UINavigationController::initWithRootViewController(browser);
    navigation->navigationBar()->translucent = false;
    host->presentViewController(navigation, true);
    driver.settle();
    // A browser still up keeps the new one from showing: it would never load its view.
    if (host->presentedViewController() != navigation) {
        ADD_FAILURE() << "another browser is still up";
        return browser;
    }
    // With signIn, the fake's signed-in user's authorizer is handed to finishedWithAuth directly,
    // skipping the sign-in screens.
    if (signIn) browser->finishedWithAuth(nullptr, google->signedInUser()->authorizer, std::nullopt);
    return browser;
}

std::shared_ptr<FileListingViewController> OlderDriveBrowserTest::topBrowser() const {
    // Null when nothing is shown or when the top controller is not a browser.
    return navigation ? std::dynamic_pointer_cast<FileListingViewController>(navigation->topViewController())
                      : nullptr;
}

std::shared_ptr<FileListingViewController> OlderDriveBrowserTest::openFolder(const std::string& name) {
    const auto names = folderNames();
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (names[row] != name) continue;
        // After the tap, the wait expects one more request, which is the child's listing.
        const auto before = fake().driveServer().requestCount();
        EXPECT_TRUE(driver.tapRow(0, static_cast<int>(row)));
        EXPECT_TRUE(until([&] { return topBrowser() && topBrowser()->title() == name; }));
        EXPECT_TRUE(untilDriveRequests(before + 1));
        return topBrowser();
    }
    ADD_FAILURE() << "no folder " << name;
    return nullptr;
}

testing::AssertionResult OlderDriveBrowserTest::until(const std::function<bool()>& predicate) {
    // Runs the main loop for up to 20 s. On success it settles so pending UI updates land before
    // the caller asserts.
    if (RunLoop::main().runUntil(predicate, 20.0)) {
        driver.settle();
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "not within 20 s";
}

testing::AssertionResult OlderDriveBrowserTest::untilListed(std::size_t folders, std::size_t files) {
    auto result = until([&] { return folderNames().size() == folders && fileNames().size() == files; });
    // A failed wait reports the counts it last saw.
    if (!result) result << " (folders " << folderNames().size() << ", files " << fileNames().size() << ")";
    return result;
}

testing::AssertionResult OlderDriveBrowserTest::untilDriveRequests(std::size_t count) {
    auto result = until([&] { return fake().driveServer().requestCount() >= count; });
    // The predicate is never true, so this always runs the loop a further 0.2 s, letting work that
    // follows the requests happen.
    RunLoop::main().runUntil([] { return false; }, 0.2);
    driver.settle();
    return result;
}

std::vector<std::string> OlderDriveBrowserTest::folderNames() const {
    std::vector<std::string> names;
    if (auto browser = topBrowser())
        for (const auto& folder : browser->arrFolder)
            names.push_back(folder.name.value_or(""));
    return names;
}

std::vector<std::string> OlderDriveBrowserTest::fileNames() const {
    std::vector<std::string> names;
    if (auto browser = topBrowser())
        for (const auto& file : browser->arrFiles)
            names.push_back(file.name.value_or(""));
    return names;
}

std::vector<RecordedRequest> OlderDriveBrowserTest::listings() {
    std::vector<RecordedRequest> found;
    for (const auto& request : driveRequests())
        if (request.method == "GET" && request.path == "/drive/v3/files") found.push_back(request);
    return found;
}

std::vector<std::string> OlderDriveBrowserTest::alertViewTexts() const {
    std::vector<std::string> texts;
    for (const auto& alert : UIApplication::sharedApplication().visibleAlertViews())
        texts.push_back(alert->title + " / " + alert->message);
    return texts;
}

testing::AssertionResult OlderDriveBrowserTest::tapAlertViewButton(const std::string& title) {
    const auto& shown = UIApplication::sharedApplication().visibleAlertViews();
    if (shown.empty()) return testing::AssertionFailure() << "no alert view";
    // The last visible alert view is the one tapped.
    auto alert = shown.back();
    const auto& titles = alert->buttonTitles();
    for (std::size_t index = 0; index < titles.size(); ++index) {
        if (titles[index] != title) continue;
        alert->dismissWithClickedButtonIndex(static_cast<int>(index), true);
        driver.settle();
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "no button " << title;
}

std::string OlderDriveBrowserTest::applicationAlertText() const {
    auto alert = applicationAlert();
    // Empty when no application alert is up.
    if (!alert) return "";
    return alert->alertTitle.value_or("") + " / " + alert->message.value_or("");
}

void OlderDriveBrowserTest::dismissApplicationAlert() {
    if (auto alert = applicationAlert()) alert->dismissViewControllerAnimated(false);
    driver.settle();
}

std::string OlderDriveBrowserTest::recording(const std::string& name, const std::string& content) {
    const std::string path = documents() + "/" + name;
    // Written in binary so the bytes land as given. The path is returned for use in upload lists.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string OlderDriveBrowserTest::fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
