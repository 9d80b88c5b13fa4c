#pragma once

#include "app/AppDelegate.h"
#include "cloud/sugarsync/SugarsyncBrowserVC.h"
#include "cloud/sugarsync/SugarsyncListVC.h"
#include "cloud/sugarsync/SugarsyncLoginVC.h"
#include "platform/uikit/UINavigationController.h"
#include "support/DataFolderTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScreenDriver.h"
#include "support/TemporaryFolder.h"
#include "support/cloud/SugarSyncFakeService.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The SugarSync screens over the fake service: an application delegate that holds the shared client of
// the fake (nothing else of start-up runs), and a plain host screen in the driver's window that presents
// the screen under test in a navigation controller, as the home screen does.
class SugarsyncScreenTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Presents the screen as the root of a new navigation controller.
    void present(const std::shared_ptr<UIViewController>& screen);
    // Whether the presented stack was closed.
    bool closed() const { return !host->presentedViewController(); }
    // The root browser, handed the uploads, or currentPath for downloads; listed before it returns.
    std::shared_ptr<SugarsyncListVC> showRoot(std::shared_ptr<UploadList> uploads = nullptr);
    std::shared_ptr<SugarsyncBrowserVC> topBrowser() const;
    // Taps the folder row of that name and waits for the new browser's listing.
    std::shared_ptr<SugarsyncBrowserVC> openFolder(const std::string& name);
    // Stores what a successful sign-in stores.
    void storeSignIn();

    // Runs the main queue until the predicate holds (20 s at most).
    testing::AssertionResult until(const std::function<bool()>& predicate);
    // Until no request is out: the screen's chain of requests has come to rest.
    testing::AssertionResult untilQuiet();

    std::vector<std::string> folderTitles();
    std::vector<std::string> fileTitles();
    std::string fileSubtitle(int row);
    // The titles of the older alert views shown, in order, and their messages.
    std::vector<std::string> alertViewTexts() const;
    // "METHOD path" of each request since the last call.
    std::vector<std::string> takeRequests();

    ScreenDriver driver;
    TemporaryFolder serviceData;
    // The fake's account; a test may change it in its constructor.
    std::string serviceUserName = SugarSyncFakeService::defaultUserName;
    std::string servicePassword = SugarSyncFakeService::defaultPassword;
    std::unique_ptr<SugarSyncFakeService> service;
    std::unique_ptr<ScopedEnvironmentVariable> serviceAddress;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<UIViewController> host;
    std::shared_ptr<UINavigationController> navigation;

  private:
    std::size_t requestsSeen_ = 0;
};
