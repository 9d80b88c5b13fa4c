#include "foundation/Constants.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

bool Constants::isPad() {
    static const bool pad = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
    return pad;
}

bool Constants::hasBottomSafeArea() {
    static const bool hasInset = [] {
        auto window = UIApplication::sharedApplication().keyWindow();
        return window && window->safeAreaInsets.bottom > 0;
    }();
    return hasInset;
}

double Constants::shortestScreenSide() {
    static const double side =
        std::min(UIScreen::mainScreen().bounds().width(), UIScreen::mainScreen().bounds().height());
    return side;
}

bool Constants::isSmallScreen() {
    static const bool small = shortestScreenSide() == 320;
    return small;
}

const URL& Constants::privacyPolicyURL() {
    static const URL url = URL::URLWithString("https://www.quorvane.com/privacypolicy");
    return url;
}

const URL& Constants::termsOfUseURL() {
    static const URL url = URL::URLWithString("https://www.quorvane.com/termsofuse");
    return url;
}
