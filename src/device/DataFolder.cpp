#include "device/DataFolder.h"

#include "platform/foundation/NSFileManager.h"

#include <cstdlib>

namespace {
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
} // namespace

std::string resolveDataFolder(const std::optional<std::string>& home) {
    if (home && !home->empty()) return *home;
    if (auto value = environment("QUORVANE_HOME"); !value.empty()) return value;
    if (auto value = environment("XDG_DATA_HOME"); !value.empty()) return value + "/quorvane";
    return environment("HOME") + "/.local/share/quorvane";
}

Result<void> prepareDataFolder(const std::string& path) {
    auto& files = NSFileManager::defaultManager();
    for (const std::string& folder : {path, path + "/Documents", path + "/Documents/ICloud", path + "/Documents/Deleted"}) {
        auto created = files.createDirectoryAtPath(folder, true);
        if (!created) return Error{"cannot create the data folder " + folder + ": " + created.error().localizedDescription};
    }
    return {};
}
