#pragma once

#include "app/AppDelegate.h"
#include "platform/kits/box/BOXContentClient.h"
#include "platform/uikit/UIAlertView.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScreenDriver.h"
#include "support/cloud/FakeBoxService.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A test of the older Box screens: an empty data folder, the application delegate launched (its progress
// display, iCloud save and date text), the fake Box service with the service configuration and the kit
// pointed at it, and a screen driver.
class OlderBoxScreenTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the fake user's account as a finished OAuth 2 sign-in leaves it, and gives its client.
    std::shared_ptr<BOXContentClient> signedInClient();
    // Runs the main loop until the predicate holds (bounded by 20 s).
    testing::AssertionResult until(const std::function<bool()>& predicate);
    // The older alert view on show, if any.
    static std::shared_ptr<UIAlertView> alertView();
    // The bytes of a local file; "" when it cannot be read.
    static std::string fileText(const std::string& path);
    // Every file below the folder (relative paths, sorted), for before-and-after comparisons.
    static std::vector<std::string> filesBelow(const std::string& folder);

    FakeBoxService fake;
    ConsoleCapture console;
    ScreenDriver driver;
    std::shared_ptr<AppDelegate> appDelegate;

  private:
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> settings_;
};
