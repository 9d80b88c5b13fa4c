#pragma once

#include "cloud/onedrive/ODXItemCollectionViewController.h"
#include "platform/uikit/UINavigationController.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ManualTime.h"
#include "support/OneDriveTestSupport.h"
#include "support/ScreenDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A OneDrive browser over the fake service, shown by the screen driver in a navigation controller, over a
// fresh data folder, with the main queue on a manual clock (the browser's short waits pass when the test
// advances it).
class ODXBrowserTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The root browser (signed in when an earlier sign-in is stored), handed the uploads when given.
    std::shared_ptr<ODXItemCollectionViewController> showRoot(std::shared_ptr<UploadList> uploads = nullptr);
    // Pushes the browser of the root's folder of that name, as a tap on its row does.
    std::shared_ptr<ODXItemCollectionViewController> openFolder(const std::string& name);
    // The browser on top of the navigation stack.
    std::shared_ptr<ODXItemCollectionViewController> topBrowser();

    // Runs the main queue until the predicate holds (runUntilWithManualClock): the manual clock moves in
    // small steps while kit work is awaited, for up to 20 s of real time.
    testing::AssertionResult until(const std::function<bool()>& predicate);
    // Until the top browser lists that many rows.
    testing::AssertionResult untilRows(std::size_t count);
    // Until an alert with that title is on top.
    testing::AssertionResult untilAlert(const std::string& title);

    // The titles and subtitles of the top browser's rows, as the screen shows them.
    std::vector<std::string> rowTitles();
    std::string rowSubtitle(int row);
    std::string alertTitle();
    std::string alertMessage();
    // Types into the text field of the prompt on top.
    void typeIntoPrompt(const std::string& text);

    std::string folderPath() const { return documents(); }

    std::unique_ptr<OneDriveFakeService> service;
    FakeMicrosoftGraph& fake() { return service->fake(); }
    ConsoleCapture console;
    ManualTime time;
    ScreenDriver driver;
    std::shared_ptr<UINavigationController> navigation;
};
