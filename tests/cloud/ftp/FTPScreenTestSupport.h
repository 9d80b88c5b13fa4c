#pragma once

#include "cloud/ftp/ListController.h"
#include "support/ConsoleCapture.h"
#include "support/CurlURLRecorder.h"
#include "support/DataFolderTest.h"
#include "support/FTPTestServer.h"
#include "support/ManualTime.h"
#include "support/ScreenDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The FTP screens against a real pyftpdlib server, shown by the screen driver over a fresh data folder,
// with the main run loop on a manual clock (the screens' short delays pass as the test advances it).
class FTPScreenTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the server and the login as the settings form does.
    void storeLogin(const FTPTestUser& user);
    // Presents the controller in a navigation controller over a plain root screen.
    std::shared_ptr<UINavigationController> present(const std::shared_ptr<UIViewController>& screen);
    // The root browser of the stored server (in upload mode when given files), presented; waits for its
    // first listing to end.
    std::shared_ptr<ListController> showBrowser(std::vector<std::string> uploads = {});
    // The browser on top of the presented navigation stack; none when it is gone.
    std::shared_ptr<ListController> topBrowser();
    // Waits until no FTP operation runs and the screen's delayed starts have passed.
    testing::AssertionResult untilQuiet();

    // Runs the main run loop until the predicate holds (runUntilWithManualClock): the manual clock moves on
    // at once whenever no FTP operation runs.
    testing::AssertionResult until(const std::function<bool()>& predicate);

    // The browser's rows as "section: title | subtitle".
    std::vector<std::string> rows(ListController& browser);
    std::string alertTitle();
    // The server's requests as "user COMMAND path reply", leaving out the login's small talk.
    std::vector<std::string> requestTable();
    std::string preferencesText() const;

    std::unique_ptr<FTPTestServer> server;
    CurlURLRecorder recordedURLs;
    ConsoleCapture console;
    ManualTime time;
    ScreenDriver driver;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> navigation;
};
