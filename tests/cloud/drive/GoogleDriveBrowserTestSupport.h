#pragma once

#include "cloud/drive/GoogleDriveListingViewController.h"
#include "platform/uikit/UINavigationController.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/GoogleDriveTestSupport.h"
#include "support/ScreenDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A Google Drive browser over the fake Google, shown by the screen driver in a navigation controller, over
// a fresh data folder.
class GoogleDriveBrowserTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The root browser, handed the uploads (upload mode) or the Documents folder for downloads. Signed in
    // from the stored account unless the test removes it first.
    std::shared_ptr<GoogleDriveListingViewController> showRoot(const std::vector<std::string>& uploads = {});
    std::shared_ptr<GoogleDriveListingViewController> topBrowser();
    // Pushes the browser of the top browser's folder of that name, as a tap on its row does.
    std::shared_ptr<GoogleDriveListingViewController> openFolder(const std::string& name);

    // Runs the main queue until the predicate holds; kit work is awaited for up to 20 s of real time.
    testing::AssertionResult until(const std::function<bool()>& predicate);
    testing::AssertionResult untilListed(std::size_t folders, std::size_t files);
    testing::AssertionResult untilAlert(const std::string& title);
    // Until the fake has answered that many Drive requests and the main queue has run their completions.
    testing::AssertionResult untilDriveRequests(std::size_t count);

    std::vector<std::string> folderNames();
    std::vector<std::string> fileNames();
    std::string alertTitle();
    std::string alertMessage();
    void typeIntoPrompt(const std::string& text);
    // A local recording in Documents; returns its path.
    std::string recording(const std::string& name, const std::string& content);
    std::vector<RecordedRequest> driveRequests() { return google->fake().driveServer().requests(); }

    std::unique_ptr<GoogleFakeService> google;
    FakeGoogleDrive& fake() { return google->fake(); }
    ConsoleCapture console;
    ScreenDriver driver;
    std::shared_ptr<UINavigationController> navigation;
};
