#pragma once

#include "app/AppDelegate.h"

#include <memory>

// The application's delegate, as kept by appServices() (shared/AppServices.h); none while the
// application's delegate is not an AppDelegate, as in the device's screen check. Safe from any thread.
std::shared_ptr<AppDelegate> sharedAppDelegate();
