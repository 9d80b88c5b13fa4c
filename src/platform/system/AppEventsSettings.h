#pragma once

#include <atomic>

// The app-events kit's shared settings, as far as this system sets them: the start-up switches and the
// tracking answer. Safe from any thread. The kit keeps its events on this machine (AppEvents), so the
// switches change nothing it writes; they are kept so that what the application chose can be read back.
class AppEventsSettings {
  public:
    static AppEventsSettings& sharedSettings();

    // Automatic logging of the kit's own events (launches, activations).
    bool isAutoLogAppEventsEnabled() const { return autoLogAppEvents_; }
    void setAutoLogAppEventsEnabled(bool enabled) { autoLogAppEvents_ = enabled; }
    // Collection of the advertiser id with events.
    bool isAdvertiserIDCollectionEnabled() const { return advertiserIDCollection_; }
    void setAdvertiserIDCollectionEnabled(bool enabled) { advertiserIDCollection_ = enabled; }
    // The person's tracking answer (authorized or not).
    bool isAdvertiserTrackingEnabled() const { return advertiserTracking_; }
    void setAdvertiserTrackingEnabled(bool enabled) { advertiserTracking_ = enabled; }

  private:
    std::atomic<bool> autoLogAppEvents_{false};
    std::atomic<bool> advertiserIDCollection_{false};
    std::atomic<bool> advertiserTracking_{false};
};
