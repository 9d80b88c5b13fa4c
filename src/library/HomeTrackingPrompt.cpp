/*
 * Asks for tracking permission half a second after schedule is called, only while the status is
 * still undetermined and the app is active, and passes the answer on as an unsigned status.
 */
#include "library/HomeTrackingPrompt.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/system/ATTrackingManager.h"
#include "platform/uikit/UIApplication.h"
#include "shared/PermissionExtensions.h"

void HomeTrackingPrompt::schedule() const {
    // Status and application state are read when the delay ends, not when scheduled.
    DispatchQueue::main().asyncAfter(0.5, [] {
        if (ATTrackingManager::trackingAuthorizationStatus() !=
                ATTrackingManagerAuthorizationStatus::notDetermined ||
            UIApplication::sharedApplication().applicationState() != UIApplicationState::active)
            return;
        ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(
            [](ATTrackingManagerAuthorizationStatus status) {
                applyTrackingAuthorization(static_cast<unsigned>(status));
            });
    });
}
