#include "device/ScreenCheckApplication.h"

#include "device/ScreenCheckHomeScreen.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

bool ScreenCheckApplication::didFinishLaunchingWithOptions(UIApplication&, const nlohmann::json&) {
    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window_->setRootViewController(UINavigationController::initWithRootViewController(std::make_shared<ScreenCheckHomeScreen>()));
    window_->makeKeyAndVisible();
    return true;
}
