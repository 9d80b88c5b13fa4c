#include "settings/AudioSettingsManager.h"

#include "shared/SettingsKeys.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Shared.h"

#include <cmath>

AudioSettingsManager& AudioSettingsManager::shared() {
    static Shared<AudioSettingsManager> manager(new AudioSettingsManager());
    return *manager;
}

float AudioSettingsManager::playbackSpeed() const {
    const float speed = NSUserDefaults::standardUserDefaults().floatForKey(playbackSpeedKey);
    return speed == 0 ? 1.0f : speed;
}

int AudioSettingsManager::rewindSongSeconds() const {
    return skipSeconds(SettingsKey::rewindSong, defaultRewindSeconds);
}

int AudioSettingsManager::forwardSongSeconds() const {
    return skipSeconds(SettingsKey::forwardSong, defaultForwardSeconds);
}

int AudioSettingsManager::skipSeconds(const char* key, int fallback) const {
    const float stored = NSUserDefaults::standardUserDefaults().floatForKey(key);
    if (!(stored >= shortestSkipSeconds && stored <= longestSkipSeconds)) return fallback;
    return static_cast<int>(std::round(stored / skipStepSeconds)) * skipStepSeconds;
}
