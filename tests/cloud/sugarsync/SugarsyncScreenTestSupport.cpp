/*
 * Sets up and tears down the SugarSync screen tests. SetUp starts a fake service whose address
 * reaches the app through an environment variable and a reloaded service configuration, launches a
 * delegate that holds only the client, and shows a host screen in the driver's window. Screens are
 * presented in a new navigation controller over the host. The helpers then read the top browser's
 * rows, the alerts and the fake's request log. Waiting is done by running the main run loop,
 * either until a predicate holds or until the request count stops changing.
 */
#include "cloud/sugarsync/SugarsyncScreenTestSupport.h"

#include "app/AppDelegate.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/system/Reachability.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "shared/AppServices.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"
#include "shared/ServiceConfiguration.h"
#include "shared/SharedCellNibs.h"
#include "support/HostileAnswerTable.h"

#include <chrono>

namespace {

// Start-up builds nothing: the test gives the delegate its client.
class BareAppDelegate : public AppDelegate {
  public:
    // Returns true without building anything, so the only client is the one SetUp assigns after
    // launch.
    bool didFinishLaunchingWithOptions(UIApplication&, const nlohmann::json&) override { return true; }
    void applicationDidBecomeActive(UIApplication&) override {}
};

} // namespace

void SugarsyncScreenTest::SetUp() {
    DataFolderTest::SetUp();
    registerSharedCellNibs();
    // This is the default probe for every test; a test may replace it, and TearDown clears it.
    Reachability::setProbe([] { return Reachability::Flags{true, false, false}; });
    // Reads serviceUserName and servicePassword after any derived constructor has changed them.
    service = std::make_unique<SugarSyncFakeService>(serviceData.path(), serviceUserName, servicePassword);
    service->start();
    serviceAddress =
        std::make_unique<ScopedEnvironmentVariable>("QUORVANE_SUGARSYNC_API_BASE_URL", service->baseURL());
    // Must come after the environment variable is set, so that the settings read below, and with
    // them the client, point at the fake.
    reloadServiceConfiguration();
    resetAppServices();
    delegate = std::make_shared<BareAppDelegate>();
    UIApplication::sharedApplication().launch(delegate);
    // The client is created after launch, from settings of the reloaded configuration.
    delegate->sugarSyncClient = SugarSyncClient::createWithApplicationId(
        serviceSetting(ServiceSetting::sugarSyncApplicationID),
        serviceSetting(ServiceSetting::sugarSyncAccessKeyID),
        serviceSetting(ServiceSetting::sugarSyncPrivateAccessKey), AppDelegate::sugarSyncUserAgent);
    host = std::make_shared<UIViewController>();
    driver.show(host);
}

void SugarsyncScreenTest::TearDown() {
    (void)untilQuiet();
    driver.settle();
    navigation.reset();
    host.reset();
    resetAppServices();
    // Clears the probe that SetUp or the test installed.
    Reachability::setProbe({});
    serviceAddress.reset();
    // Reloaded again once the scoped variable is released, so the configuration no longer holds
    // this test's service address.
    reloadServiceConfiguration();
    service.reset();
}

void SugarsyncScreenTest::present(const std::shared_ptr<UIViewController>& screen) {
    // Each call replaces the navigation controller the fixture held before.
    navigation = UINavigationController::initWithRootViewController(screen);
    navigation->navigationBar()->translucent = false;
    navigation->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    host->presentViewController(navigation, true);
    // Settles so the presentation is complete before the test drives the screen.
    driver.settle();
}

std::shared_ptr<SugarsyncListVC> SugarsyncScreenTest::showRoot(std::shared_ptr<UploadList> uploads) {
    auto root = std::make_shared<SugarsyncListVC>();
    // With uploads, the root becomes an upload browser. Without them, it browses the documents
    // folder for downloads.
    if (uploads) {
        root->arrFilesToUpload = std::move(uploads);
    } else {
        root->currentPath = documents();
    }
    present(root);
    // The root counts as listed once a request for a path ending in /contents has reached the
    // fake. untilQuiet then waits for the rest of the chain.
    EXPECT_TRUE(until([&] {
        for (const auto& request : service->server().requests())
            if (request.path.ends_with("/contents")) return true;
        return false;
    }));
    EXPECT_TRUE(untilQuiet());
    return root;
}

std::shared_ptr<SugarsyncBrowserVC> SugarsyncScreenTest::topBrowser() const {
    // Null when nothing was presented or when the top screen is not a SugarsyncBrowserVC.
    return navigation ? std::dynamic_pointer_cast<SugarsyncBrowserVC>(navigation->topViewController())
                      : nullptr;
}

std::shared_ptr<SugarsyncBrowserVC> SugarsyncScreenTest::openFolder(const std::string& name) {
    const auto titles = folderTitles();
    for (std::size_t row = 0; row < titles.size(); ++row) {
        // Only the first row with that title is opened.
        if (titles[row] != name) continue;
        EXPECT_TRUE(driver.tapRow(0, static_cast<int>(row)));
        EXPECT_TRUE(untilQuiet());
        return topBrowser();
    }
    // A missing folder fails the test without stopping it and returns null, so callers check the
    // result.
    ADD_FAILURE() << "no folder " << name;
    return nullptr;
}

void SugarsyncScreenTest::storeSignIn() {
    NSUserDefaults::standardUserDefaults().setString(SugarSyncFakeService::defaultUserName,
                                                     SugarsyncLoginVC::userNameKey);
    // ASSERT inside a void helper only returns from the helper; the calling test carries on after
    // a failure.
    ASSERT_TRUE(Keychain::shared().setString(SugarSyncFakeService::defaultPassword,
                                             SugarsyncLoginVC::passwordAccount));
}

testing::AssertionResult SugarsyncScreenTest::until(const std::function<bool()>& predicate) {
    // Bounded for a machine loaded as a shared runner is: a hostile cell's step has
    // HostileLimits::endSeconds.
    if (RunLoop::main().runUntil(predicate, HostileLimits::endSeconds)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not within " << HostileLimits::endSeconds << " s";
}

testing::AssertionResult SugarsyncScreenTest::untilQuiet() {
    // Quiet: the request count stays put for a few turns with nothing pending on the main queue.
    std::size_t count = service->server().requests().size();
    auto quietSince = std::chrono::steady_clock::now();
    const auto deadline = quietSince + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Runs the main loop in 20 ms slices; the predicate never holds, so each turn lasts the
        // full slice.
        RunLoop::main().runUntil([] { return false; }, 0.02);
        const std::size_t now = service->server().requests().size();
        if (now != count) {
            count = now;
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(300)) {
            // Settles the driver before reporting quiet, so the screen shows the effect of the
            // last answers.
            driver.settle();
            return testing::AssertionSuccess();
        }
    }
    return testing::AssertionFailure() << "requests still going after 20 s";
}

std::vector<std::string> SugarsyncScreenTest::folderTitles() {
    std::vector<std::string> titles;
    auto browser = topBrowser();
    if (!browser || !browser->isViewLoaded()) return titles;
    // Section 0 holds the folders. Cells are asked of the browser for every row counted in the
    // section, not only for rows on screen.
    for (int row = 0; row < browser->tblView->numberOfRowsInSection(0); ++row) {
        auto cell = std::dynamic_pointer_cast<CloudFolder>(
            browser->cellForRowAtIndexPath(*browser->tblView, IndexPath{row, 0}));
        // A row whose cell is not a folder cell gives an empty title, which keeps indexes aligned
        // with rows.
        titles.push_back(cell ? cell->title->text : "");
    }
    return titles;
}

std::vector<std::string> SugarsyncScreenTest::fileTitles() {
    std::vector<std::string> titles;
    auto browser = topBrowser();
    if (!browser || !browser->isViewLoaded()) return titles;
    for (int row = 0; row < browser->tblView->numberOfRowsInSection(1); ++row) {
        auto cell = std::dynamic_pointer_cast<CloudFile>(
            browser->cellForRowAtIndexPath(*browser->tblView, IndexPath{row, 1}));
        titles.push_back(cell ? cell->title->text : "");
    }
    return titles;
}

// Expects a browser on top; the row indexes section 1, the files.
std::string SugarsyncScreenTest::fileSubtitle(int row) {
    auto browser = topBrowser();
    auto cell = std::dynamic_pointer_cast<CloudFile>(
        browser->cellForRowAtIndexPath(*browser->tblView, IndexPath{row, 1}));
    return cell ? cell->subtitle->text : "";
}

std::vector<std::string> SugarsyncScreenTest::alertViewTexts() const {
    std::vector<std::string> texts;
    for (const auto& alert : UIApplication::sharedApplication().visibleAlertViews())
        texts.push_back(alert->title + " / " + alert->message);
    return texts;
}

std::vector<std::string> SugarsyncScreenTest::takeRequests() {
    const auto all = service->server().requests();
    std::vector<std::string> lines;
    // requestsSeen_ works as a cursor. With 5 requests logged, the first call returns all five;
    // after two more arrive, the next call returns only those two.
    for (std::size_t index = requestsSeen_; index < all.size(); ++index)
        lines.push_back(all[index].method + " " + all[index].path);
    requestsSeen_ = all.size();
    return lines;
}
