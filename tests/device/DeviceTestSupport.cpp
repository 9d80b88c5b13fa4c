#include "device/DeviceTestSupport.h"

#include "device/Device.h"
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

void DeviceTest::TearDown() {
    UIApplication::sharedApplication().reset();
}

namespace {
std::string runDevice(const std::string& lines, bool echo, bool typed) {
    auto input = std::make_shared<std::istringstream>(lines);
    std::ostringstream output;
    Device device(input, output);
    device.setEchoCommands(echo);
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
