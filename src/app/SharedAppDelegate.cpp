#include "app/SharedAppDelegate.h"

#include "shared/AppServices.h"

std::shared_ptr<AppDelegate> sharedAppDelegate() {
    return std::dynamic_pointer_cast<AppDelegate>(appServices());
}
