#pragma once

#include "cloud/webdav/WebDavListController.h"
#include "cloud/webdav/WebDavLogin.h"
#include "platform/uikit/UINavigationController.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/RcloneWebDAVServer.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScreenDriver.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The WebDAV screens as a person meets them: presented in a navigation controller over a plain screen
// in a fresh data folder, driven through the screen driver. A server on 127.0.0.1:PORT is reached under
// the address "http://localhost/" (or https), through QUORVANE_WEBDAV_CONNECT_TO.
class WebDavScreenTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Sends the addresses "localhost" (http and https) to that port from now on.
    void reachOnLocalhost(int port);
    // Stores an account the browser works from.
    void storeAccount(const std::string& login, const std::string& user = "",
                      const std::string& password = "");

    // Presents the screen in a new navigation controller over the plain root screen.
    void present(const std::shared_ptr<UIViewController>& screen);
    // Whether the presented navigation controller was dismissed.
    bool closed() const { return !presenter->presentedViewController(); }
    std::shared_ptr<UINavigationController> navigation() const;
    std::shared_ptr<WebDavListController> topBrowser() const;
    // Presents a root browser and waits for its first listing.
    std::shared_ptr<WebDavListController> showBrowser(std::vector<std::string> uploads = {});

    // Runs the main loop until the predicate holds (at most 20 s).
    testing::AssertionResult until(const std::function<bool()>& predicate);
    // The older alert on show ("" / none when none).
    std::string alertViewTitle() const;
    std::string alertViewMessage() const;
    testing::AssertionResult untilAlertView(const std::string& title);

    // The top browser's rows, section 0 then 1, as "title | subtitle".
    std::vector<std::string> rowTitles(int section);
    std::string rowSubtitle(int section, int row);

    ConsoleCapture console;
    ScreenDriver driver;
    std::shared_ptr<UIViewController> presenter;
    std::unique_ptr<ScopedEnvironmentVariable> connectTo;
};
