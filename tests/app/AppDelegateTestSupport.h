#pragma once

#include "app/AppDelegate.h"
#include "support/DataFolderTest.h"

#include <memory>
#include <string>

// A new application delegate over a fresh data folder, a fresh application object and a fresh passcode
// coordinator; launch() starts it as the device does.
class AppDelegateTest : public DataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    void launch();
    // Runs the work the main queue holds now (and what that queues in turn).
    void settle();
    // Every window as the device prints it.
    std::string screenText();

    std::shared_ptr<AppDelegate> delegate;
};
