#pragma once

#include <string>

// The one data folder everything of the application lives under (DESIGN: "Data on disk"). The device
// sets it before anything else runs; every path below derives from it.
class ApplicationHome {
  public:
    static void setPath(const std::string& path);
    static std::string path();

    static std::string documentsDirectory();  // <home>/Documents
    static std::string preferencesPath();     // <home>/Preferences.json
    static std::string keychainDirectory();   // <home>/Keychain
    static std::string iCloudContainerPath(); // <home>/iCloud
};
