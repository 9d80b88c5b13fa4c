#pragma once

#include "platform/foundation/URL.h"

// Device and screen facts, each worked out once on first use and never updated.
class Constants {
  public:
    static bool isPad();
    // The key window exists and its bottom safe-area inset is above 0.
    static bool hasBottomSafeArea();
    static double shortestScreenSide();
    static bool isSmallScreen();
    static const URL& privacyPolicyURL();
    static const URL& termsOfUseURL();
};
