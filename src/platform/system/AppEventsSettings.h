#pragma once

#include <atomic>

// The app-events kit's shared settings, as far as this system sets them.
class AppEventsSettings {
  public:
    static AppEventsSettings& sharedSettings();
    bool isAdvertiserTrackingEnabled() const { return advertiserTracking_; }
    void setAdvertiserTrackingEnabled(bool enabled) { advertiserTracking_ = enabled; }

  private:
    std::atomic<bool> advertiserTracking_{false};
};
