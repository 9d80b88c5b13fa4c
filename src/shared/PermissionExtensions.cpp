/*
 * Both functions move to the main queue before acting and capture their arguments by value. An
 * empty completion is skipped.
 */
#include "shared/PermissionExtensions.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/system/AppEventsSettings.h"

void requestMicrophoneAccessResult(bool granted, std::function<void(bool granted)> completion) {
    DispatchQueue::main().async([granted, completion] {
        if (completion) completion(granted);
    });
}

void applyTrackingAuthorization(unsigned status) {
    DispatchQueue::main().async(
        [status] { AppEventsSettings::sharedSettings().setAdvertiserTrackingEnabled(status == 3); });
}
