#pragma once

#include "platform/foundation/URL.h"

#include <nlohmann/json.hpp>

class UIApplication;

// The application's delegate: the life-cycle and open-URL entries. application:openURL:options: is
// openURL(application, url, options); application:didFinishLaunchingWithOptions: is
// didFinishLaunchingWithOptions(application, options). Every method has a default.
class UIApplicationDelegate {
  public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(UIApplication&, const nlohmann::json& /*options*/) { return true; }
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}
    virtual bool openURL(UIApplication&, const URL&, const nlohmann::json& /*options*/) { return false; }
};
