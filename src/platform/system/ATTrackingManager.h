#pragma once

#include <functional>

// The raw values are the system's: 0 not determined, 1 restricted, 2 denied, 3 authorized.
enum class ATTrackingManagerAuthorizationStatus : unsigned { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// The tracking permission, kept like the microphone permission: not determined until the first
// request, which asks the person at the device and keeps the answer in the data folder.
class ATTrackingManager {
  public:
    static ATTrackingManagerAuthorizationStatus trackingAuthorizationStatus();
    static void requestTrackingAuthorizationWithCompletionHandler(
        std::function<void(ATTrackingManagerAuthorizationStatus)> completion);
    static void setTrackingAuthorizationStatus(ATTrackingManagerAuthorizationStatus status);
};
