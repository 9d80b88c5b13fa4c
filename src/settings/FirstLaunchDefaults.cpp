#include "settings/FirstLaunchDefaults.h"

#include "shared/SettingsKeys.h"

#include "platform/foundation/NSUserDefaults.h"

void setUserDefaults() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(SettingsKey::firstLaunch)) {
        defaults.setInteger(160, SettingsKey::audioBitRate);
        defaults.setInteger(5, SettingsKey::audioQuality);
        defaults.setInteger(2, SettingsKey::audioInputChannel);
        defaults.setInteger(1, SettingsKey::inputChannelMode);
        defaults.setBool(true, SettingsKey::firstLaunch);
    }
    if (!defaults.boolForKey(SettingsKey::recordCountKey)) {
        defaults.setInteger(0, SettingsKey::recordingCount);
        defaults.setBool(true, SettingsKey::recordCountKey);
    }
    if (!defaults.objectForKey(SettingsKey::sort)) defaults.setInteger(1, SettingsKey::sort);
    if (!defaults.objectForKey(SettingsKey::iCloudSync)) defaults.setBool(false, SettingsKey::iCloudSync);
}
