#include "device/DataFolder.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/TerminalText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    if (home) {
        if (home->empty()) return Error{"--home needs a folder; an empty value names none"};
        return absolute(*home);
    }
    if (auto value = environment("QUORVANE_HOME"); !value.empty()) return absolute(value);
    if (auto value = environment("XDG_DATA_HOME"); isAbsolute(value)) return absolute(value + "/quorvane");
    std::string userHome = environment("HOME");
    if (!isAbsolute(userHome)) userHome = passwordDatabaseHome();
    if (!isAbsolute(userHome))
        return Error{"no home folder is known for this user: set HOME or start with --home DIR"};
    return absolute(userHome + "/.local/share/quorvane");
}

namespace {
// Holds path for this process: its lock file, made when missing, locked without waiting. Only a lock
// file that is a regular file of this user's is taken.
Result<DataFolderHold> holdDataFolder(const std::string& path) {
    const std::string lockPath = path + "/" + dataFolderLockName;
    FileDescriptor lock(
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, privateFileMode));
    if (!lock.isOpen())
        return errorFromErrno("cannot hold the data folder " + path + " (" + lockPath + ")", errno);
    struct stat status {};
    if (::fstat(lock.get(), &status) != 0)
        return errorFromErrno("cannot hold the data folder " + path + " (" + lockPath + ")", errno);
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return Error{"cannot hold the data folder " + path + ": " + lockPath +
                     " is not a file of this user's"};
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Error{"the data folder " + path +
                             " is in use by another quorvane; quit that one first, or start with --home "
                             "and another folder",
                         EWOULDBLOCK};
        return errorFromErrno("cannot hold the data folder " + path + " (" + lockPath + ")", errno);
    }
    return DataFolderHold(std::move(lock));
}
} // namespace

Result<DataFolderHold> prepareDataFolder(const std::string& path) {
    auto& files = NSFileManager::defaultManager();
    const auto create = [&files](const std::string& folder) -> Result<void> {
        auto created = files.createDirectoryAtPath(folder, true);
        if (!created)
            return Error{"cannot create the data folder " + folder + ": " +
                         created.error().localizedDescription};
        return {};
    };
    // The folder itself first (a second device finds it there), then nothing more before it is held.
    if (auto created = create(path); !created) return created.error();
    auto hold = holdDataFolder(path);
    if (!hold) return hold;
    if (auto created = create(path + "/Documents"); !created) return created.error();
    return hold;
}

void writeConsoleInDataFolder(const std::string& path, bool verbose) {
    const std::string file = path + "/Console.log";
    if (writeConsoleToFile(file, verbose)) return;
    const int error = errno;
    std::cerr << "quorvane: cannot write " << escapeControlCharacters(file) << " (" << std::strerror(error)
              << "); console lines are "
              << (verbose ? "shown on stderr only" : "dropped (--verbose shows them)") << "\n";
}
