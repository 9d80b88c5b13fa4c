#include "device/DataFolder.h"

#include "platform/foundation/NSFileManager.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string absolute(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

// The user's home as the password database has it; "" when it has none.
std::string passwordDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return "";
    return found->pw_dir;
}
} // namespace

Result<std::string> resolveDataFolder(const std::optional<std::string>& home) {
    if (home && !home->empty()) return absolute(*home);
    if (auto value = environment("QUORVANE_HOME"); !value.empty()) return absolute(value);
    if (auto value = environment("XDG_DATA_HOME"); isAbsolute(value)) return absolute(value + "/quorvane");
    std::string userHome = environment("HOME");
    if (!isAbsolute(userHome)) userHome = passwordDatabaseHome();
    if (!isAbsolute(userHome))
        return Error{"no home folder is known for this user: set HOME or start with --home DIR"};
    return absolute(userHome + "/.local/share/quorvane");
}

Result<void> prepareDataFolder(const std::string& path) {
    auto& files = NSFileManager::defaultManager();
    for (const std::string& folder : {path, path + "/Documents"}) {
        auto created = files.createDirectoryAtPath(folder, true);
        if (!created)
            return Error{"cannot create the data folder " + folder + ": " +
                         created.error().localizedDescription};
    }
    return {};
}
