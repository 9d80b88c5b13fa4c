/*
 * Shared fixture code for device tests. show replaces the application's window with a new key
 * window whose root is a navigation controller holding the given screen. run and runTyped feed a
 * script to a new Device and return everything it printed, and the two differ only in whether the
 * device reads ahead. TearDown first waits for work left behind by devices that have ended, and
 * only then resets the application.
 */
#include "device/DeviceTestSupport.h"

#include "device/Device.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPTransferEngine.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

#include <sstream>

void DeviceTest::show(const std::shared_ptr<UIViewController>& screen) {
    UIApplication::sharedApplication().reset();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(UINavigationController::initWithRootViewController(screen));
    window->makeKeyAndVisible();
}

void settleWorkOfEndedDevice() {
    // The ended device asked the process to end, so every wait on a server is abandoned within a second.
    const bool settled = RunLoop::main().runUntil(
        [] {
            // A wait of zero only checks whether the global queues are idle, without blocking, so
            // the main run loop keeps turning between checks.
            return DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::milliseconds(0)) &&
                   HTTPTransferEngine::shared().exchangesUnderway() == 0;
        },
        30);
    EXPECT_TRUE(settled) << "work of the ended device still runs";
    // Runs whatever the finished work posted to the main loop while this test's screens still
    // exist.
    RunLoop::main().runPending();
}

void DeviceTest::TearDown() {
    settleWorkOfEndedDevice();
    // The reset comes after settling, so reported work never lands on a later test's screens.
    UIApplication::sharedApplication().reset();
}

namespace {
std::string runDevice(const std::string& lines, bool echo, bool typed) {
    auto input = std::make_shared<std::istringstream>(lines);
    std::ostringstream output;
    Device device(input, output);
    device.setEchoCommands(echo);
    // Reading ahead is the only difference between run (false) and runTyped (true).
    device.setReadsAhead(typed);
    device.run();
    return output.str();
}
} // namespace

std::string DeviceTest::run(const std::string& script, Echo echo) {
    return runDevice(script, echo == Echo::on, false);
}

std::string DeviceTest::runTyped(const std::string& lines, Echo echo) {
    return runDevice(lines, echo == Echo::on, true);
}
