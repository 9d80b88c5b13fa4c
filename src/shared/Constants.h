#pragma once

#include "platform/foundation/URL.h"

// Device and screen facts and the maker's two web pages, each worked out once on first use (thread-safe)
// and never updated. Screens that follow a change of idiom at run time read UIDevice instead.
class Constants {
  public:
    static bool isPad();
    // The key window exists and its bottom safe-area inset is above 0; false without a key window.
    static bool hasBottomSafeArea();
    // The smaller of the main screen's width and height.
    static double shortestScreenSide();
    // The shortest side is 320 points.
    static bool isSmallScreen();
    // The maker's privacy-policy page ("/privacypolicy") and terms-of-use page ("/termsofuse").
    static const URL& privacyPolicyURL();
    static const URL& termsOfUseURL();
};
