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

std::string DeviceTest::run(const std::string& script, Echo echo) {
    std::istringstream input(script);
    std::ostringstream output;
    Device device(input, output);
    device.setEchoCommands(echo == Echo::on);
    device.run();
    return output.str();
}
