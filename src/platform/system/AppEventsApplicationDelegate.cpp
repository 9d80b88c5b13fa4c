#include "platform/system/AppEventsApplicationDelegate.h"

#include "platform/foundation/Shared.h"

AppEventsApplicationDelegate& AppEventsApplicationDelegate::sharedInstance() {
    static Shared<AppEventsApplicationDelegate> delegate(new AppEventsApplicationDelegate());
    return *delegate;
}

bool AppEventsApplicationDelegate::didFinishLaunchingWithOptions(const nlohmann::json&) {
    return true;
}

bool AppEventsApplicationDelegate::openURL(const URL&, const nlohmann::json&) {
    return false;
}
