#pragma once

#include "cloud/dropbox/DropBoxFilesVC.h"
#include "platform/kits/dropbox/DBClientsManager.h"
#include "platform/uikit/UINavigationController.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/DropboxTestSupport.h"
#include "support/ManualTime.h"
#include "support/ScreenDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class File;

// A Dropbox browser over the fake service, shown by the screen driver in a navigation controller, over a
// fresh data folder, signed in, with the main queue on a manual clock and the opener's lines kept.
class DropBoxBrowserTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The root browser: uploads when given recordings, else downloads into the documents folder.
    std::shared_ptr<DropBoxFilesVC> showRoot(const std::vector<std::string>& uploadPaths = {});
    // Pushes the browser of the shown folder's sub-folder of that name, as a tap on its row does.
    std::shared_ptr<DropBoxFilesVC> openFolder(const std::string& name);
    std::shared_ptr<DropBoxFilesVC> topBrowser();

    // Runs the main queue until the predicate holds (runUntilWithManualClock): the manual clock moves in
    // small steps while kit work is awaited, for up to 20 s of real time.
    testing::AssertionResult until(const std::function<bool()>& predicate);
    // Until the top browser has listed (the fake answered a listing and the busy display is down).
    testing::AssertionResult untilListed(std::size_t folders, std::size_t files);
    testing::AssertionResult untilAlert(const std::string& title);

    // Section 0 (folders) or 1 (files): the rows' titles and subtitles as the screen shows them.
    std::vector<std::string> rowTitles(int section);
    std::string rowSubtitle(int row);
    std::string alertTitle();
    std::string alertMessage();
    void typeIntoPrompt(const std::string& text);
    // Runs the action of that title in the row menu of a file row.
    testing::AssertionResult chooseRowAction(int row, const std::string& title);
    std::size_t listings() const;

    std::string writeRecording(const std::string& name, const std::string& content);

    std::unique_ptr<DropboxFakeService> service;
    FakeDropbox& fake() { return service->fake(); }
    ConsoleCapture console;
    ManualTime time;
    ScreenDriver driver;
    std::shared_ptr<UINavigationController> navigation;
    std::vector<std::string> opened;
};
