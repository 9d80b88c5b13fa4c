#pragma once

#include <functional>

// Hands a microphone-permission answer (which may arrive on any thread) to the completion once, on the
// main queue.
void requestMicrophoneAccessResult(bool granted, std::function<void(bool granted)> completion);

// Sets the app-events kit's advertiser-tracking flag on the main queue: on for status 3 (authorized),
// off for any other status.
void applyTrackingAuthorization(unsigned status);
