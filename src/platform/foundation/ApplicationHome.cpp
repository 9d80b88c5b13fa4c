#include "platform/foundation/ApplicationHome.h"

#include "platform/foundation/Shared.h"

#include <mutex>

namespace {
std::mutex homeMutex;
std::string& homePath() {
    static Shared<std::string> path(".");
    return *path;
}
} // namespace

void ApplicationHome::setPath(const std::string& path) {
    std::lock_guard lock(homeMutex);
    homePath() = path;
}

std::string ApplicationHome::path() {
    std::lock_guard lock(homeMutex);
    return homePath();
}

std::string ApplicationHome::documentsDirectory() {
    return path() + "/Documents";
}
std::string ApplicationHome::preferencesPath() {
    return path() + "/Preferences.json";
}
std::string ApplicationHome::keychainDirectory() {
    return path() + "/Keychain";
}
std::string ApplicationHome::iCloudContainerPath() {
    return path() + "/iCloud";
}
