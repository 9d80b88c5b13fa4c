/*
 * Answers device and screen questions and builds the two page URLs. Each value comes from a
 * function-local static, so it is computed on the first call and reused afterwards.
 */
#include "shared/Constants.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

namespace {
// The maker's own site, where both pages live.
constexpr const char* makerSite = "https://quorvane.app";
} // namespace

bool Constants::isPad() {
    static const bool pad = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
    return pad;
}

bool Constants::hasBottomSafeArea() {
    // The answer is fixed at the first call: if that call comes before a key window exists, it
    // stays false for the rest of the run.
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
    // This is an exact comparison with the cached shortest side, so only a side of exactly 320
    // points counts.
    static const bool small = shortestScreenSide() == 320;
    return small;
}

const URL& Constants::privacyPolicyURL() {
    static const URL url = URL::URLWithString(std::string(makerSite) + "/privacypolicy");
    return url;
}

const URL& Constants::termsOfUseURL() {
    static const URL url = URL::URLWithString(std::string(makerSite) + "/termsofuse");
    return url;
}
