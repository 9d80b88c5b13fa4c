#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "support/DataFolderTest.h"

#include <memory>
#include <string>

// A device that has run may leave work that ends after it: an exchange with a server abandoned at quit
// reports its end to the main run loop, which the next device in this process would run (an alert or a
// closed screen in the middle of another test). Waits for such work and runs what it reported, before the
// screens are dropped.
void settleWorkOfEndedDevice();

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
