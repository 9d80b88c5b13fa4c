#include "platform/system/ATTrackingManager.h"

#include "platform/system/PermissionPrompt.h"
#include "platform/system/PermissionStore.h"

namespace {
const char* const key = "tracking";
}

ATTrackingManagerAuthorizationStatus ATTrackingManager::trackingAuthorizationStatus() {
    auto answer = PermissionStore::answerFor(key);
    if (!answer) return ATTrackingManagerAuthorizationStatus::notDetermined;
    return *answer ? ATTrackingManagerAuthorizationStatus::authorized : ATTrackingManagerAuthorizationStatus::denied;
}

void ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(
    std::function<void(ATTrackingManagerAuthorizationStatus)> completion) {
    if (trackingAuthorizationStatus() != ATTrackingManagerAuthorizationStatus::notDetermined) {
        if (completion) completion(trackingAuthorizationStatus());
        return;
    }
    PermissionPrompt::ask("Allow Quorvane to track your activity across other companies' apps? (y/n)",
                          [completion](bool allowed) {
                              PermissionStore::setAnswer(key, allowed);
                              if (completion) completion(trackingAuthorizationStatus());
                          });
}

void ATTrackingManager::setTrackingAuthorizationStatus(ATTrackingManagerAuthorizationStatus status) {
    switch (status) {
    case ATTrackingManagerAuthorizationStatus::notDetermined: PermissionStore::setAnswer(key, std::nullopt); break;
    case ATTrackingManagerAuthorizationStatus::authorized: PermissionStore::setAnswer(key, true); break;
    default: PermissionStore::setAnswer(key, false); break;
    }
}
