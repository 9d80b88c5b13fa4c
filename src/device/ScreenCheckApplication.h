#pragma once

#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"

#include <memory>

// The device's own screen check (quorvane --screen-check): small screens in a navigation controller that
// exercise what the device prints and touches: a push, text fields and their Return key, alerts (one with
// a progress bar), the way back, a searched list that refreshes when pulled, a slider, pages to swipe, a
// progress display over the window and a lock window above alerts.
class ScreenCheckApplication : public UIApplicationDelegate {
  public:
    bool didFinishLaunchingWithOptions(UIApplication& application, const nlohmann::json& options) override;
    std::shared_ptr<UIWindow> window() const override { return window_; }

  private:
    std::shared_ptr<UIWindow> window_;
};
