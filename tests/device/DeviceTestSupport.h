#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "support/DataFolderTest.h"

#include <memory>
#include <string>

// A test that runs the whole device (its reader thread and the main run loop) on a script, over a screen
// shown in a navigation controller in a fresh key window of a fresh data folder.
class DeviceTest : public DataFolderTest {
  protected:
    void show(const std::shared_ptr<UIViewController>& screen);
    void TearDown() override;
    // Everything the device printed; with echo, each command line comes first after "> ".
    enum class Echo { off, on };
    std::string run(const std::string& script, Echo echo = Echo::off);
    // As run, for lines typed or pasted at a terminal: long work reads on (Device::setReadsAhead).
    std::string runTyped(const std::string& lines, Echo echo = Echo::off);

    std::shared_ptr<UIWindow> window;
};
