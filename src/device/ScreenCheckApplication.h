#pragma once

#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"

#include <memory>

// The device's own screen check (quorvane --screen-check): two small screens in a navigation controller
// that exercise what the device prints and touches: a push, a text field, an alert and the way back.
class ScreenCheckApplication : public UIApplicationDelegate {
  public:
    bool didFinishLaunchingWithOptions(UIApplication& application, const nlohmann::json& options) override;
    std::shared_ptr<UIWindow> window() const override { return window_; }

  private:
    std::shared_ptr<UIWindow> window_;
};
