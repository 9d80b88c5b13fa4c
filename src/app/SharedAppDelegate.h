#pragma once

#include "app/AppDelegate.h"

#include <memory>

// The application's delegate, taken from the shared application on first use and kept for the life of
// the process (none, and not kept, while the application's delegate is not an AppDelegate, as in the
// device's screen check). Safe from any thread.
std::shared_ptr<AppDelegate> sharedAppDelegate();

// Tests: forgets the kept delegate, so the next call takes the application's current one.
void resetSharedAppDelegate();

// Tests: keeps this delegate without launching the application, for screens tested on their own.
void setSharedAppDelegate(std::shared_ptr<AppDelegate> delegate);
