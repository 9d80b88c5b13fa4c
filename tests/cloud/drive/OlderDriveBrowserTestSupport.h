#pragma once

#include "app/AppDelegate.h"
#include "cloud/drive/FileListingViewController.h"
#include "platform/uikit/UINavigationController.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/GoogleDriveTestSupport.h"
#include "support/ScreenDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The older Google Drive browser over the fake Google, presented by a plain host screen in its own
// navigation controller (as the list of cloud services does), with the application launched for its
// progress display and alerts, over a fresh data folder.
class OlderDriveBrowserTest : public DataFolderTest {
  public:
    static std::string fileText(const std::string& path);

  protected:
    void SetUp() override;
    void TearDown() override;

    // The root browser, handed the uploads (upload mode) or the Documents folder for downloads; handed a
    // fresh authorizer of the fake unless told otherwise.
    std::shared_ptr<FileListingViewController> showRoot(const std::vector<std::string>& uploads = {},
                                                        bool signIn = true);
    std::shared_ptr<FileListingViewController> topBrowser() const;
    // Taps the top browser's folder row of that name and waits for the new screen's listing.
    std::shared_ptr<FileListingViewController> openFolder(const std::string& name);
    bool closed() const { return !host->presentedViewController(); }
    // Whether the application's progress display is up.
    bool progressShown() const { return appDelegate->hud() && appDelegate->hud()->isShown(); }

    // Runs the main queue until the predicate holds (20 s at most).
    testing::AssertionResult until(const std::function<bool()>& predicate);
    testing::AssertionResult untilListed(std::size_t folders, std::size_t files);
    // Until the fake has answered that many Drive requests and the main queue has run their completions.
    testing::AssertionResult untilDriveRequests(std::size_t count);

    std::vector<std::string> folderNames() const;
    std::vector<std::string> fileNames() const;
    std::vector<RecordedRequest> driveRequests() { return fake().driveServer().requests(); }
    // The listing requests (GET of the files collection) so far.
    std::vector<RecordedRequest> listings();
    // "title / message" of the older alert views on show, in order.
    std::vector<std::string> alertViewTexts() const;
    // Clicks the button of that title on the last alert view shown.
    testing::AssertionResult tapAlertViewButton(const std::string& title);
    // "title / message" of the alert over the application's own window, "" when none.
    std::string applicationAlertText() const;
    void dismissApplicationAlert();
    std::string recording(const std::string& name, const std::string& content);

    std::unique_ptr<GoogleFakeService> google;
    FakeGoogleDrive& fake() { return google->fake(); }
    ConsoleCapture console;
    ScreenDriver driver;
    std::shared_ptr<AppDelegate> appDelegate;
    std::shared_ptr<UIViewController> host;
    std::shared_ptr<UINavigationController> navigation;
};
