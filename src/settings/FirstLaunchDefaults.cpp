#include "settings/FirstLaunchDefaults.h"

#include "shared/SettingsKeys.h"

#include "platform/foundation/NSUserDefaults.h"

void setUserDefaults() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    // Gathered first and written together: one rewrite of the settings file, not one per value.
    NSUserDefaults::Value missing = NSUserDefaults::Value::object();
    if (!defaults.boolForKey(SettingsKey::firstLaunch)) {
        missing[SettingsKey::audioBitRate] = 160;
        missing[SettingsKey::audioQuality] = 5;
        missing[SettingsKey::audioInputChannel] = 2;
        missing[SettingsKey::inputChannelMode] = 1;
        missing[SettingsKey::firstLaunch] = true;
    }
    if (!defaults.boolForKey(SettingsKey::recordCountKey)) {
        missing[SettingsKey::recordingCount] = 0;
        missing[SettingsKey::recordCountKey] = true;
    }
    if (!defaults.objectForKey(SettingsKey::sort)) missing[SettingsKey::sort] = 1;
    if (!defaults.objectForKey(SettingsKey::iCloudSync)) missing[SettingsKey::iCloudSync] = false;
    if (!missing.empty()) defaults.setValuesForKeysWithDictionary(missing);
}
