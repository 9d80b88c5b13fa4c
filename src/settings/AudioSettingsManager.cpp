#include "settings/AudioSettingsManager.h"

#include "shared/SettingsKeys.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Shared.h"

AudioSettingsManager& AudioSettingsManager::shared() {
    static Shared<AudioSettingsManager> manager(new AudioSettingsManager());
    return *manager;
}

float AudioSettingsManager::playbackSpeed() const {
    const float speed = NSUserDefaults::standardUserDefaults().floatForKey(playbackSpeedKey);
    return speed == 0 ? 1.0f : speed;
}

int AudioSettingsManager::rewindSongSeconds() const {
    const auto seconds = NSUserDefaults::standardUserDefaults().integerForKey(SettingsKey::rewindSong);
    return seconds == 0 ? 10 : static_cast<int>(seconds);
}
