#include "platform/system/AppEventsApplicationDelegate.h"

AppEventsApplicationDelegate& AppEventsApplicationDelegate::sharedInstance() {
    static AppEventsApplicationDelegate delegate;
    return delegate;
}

bool AppEventsApplicationDelegate::didFinishLaunchingWithOptions(const nlohmann::json&) {
    return true;
}

bool AppEventsApplicationDelegate::openURL(const URL&, const nlohmann::json&) {
    return false;
}
