#pragma once

#include "platform/foundation/URL.h"

#include <nlohmann/json.hpp>

// The app-events kit's entries in the application's life, called from the application's delegate: the
// launch and the URLs the application is asked to open. Main thread.
//
// The kit keeps its events on this machine and signs no one in, so it needs nothing from the launch and
// owns no URL: the launch entry answers true, and the open-URL entry answers false (not the kit's URL),
// so the application's own routing decides.
class AppEventsApplicationDelegate {
  public:
    static AppEventsApplicationDelegate& sharedInstance();

    bool didFinishLaunchingWithOptions(const nlohmann::json& launchOptions);
    bool openURL(const URL& url, const nlohmann::json& options);

  private:
    AppEventsApplicationDelegate() = default;
};
