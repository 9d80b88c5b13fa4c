#include "device/DataFolder.h"

#include "device/StandardOutput.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/TerminalText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

DataFolderOrigin dataFolderOrigin(const std::optional<std::string>& home) {
    return home || !environment("QUORVANE_HOME").empty() ? DataFolderOrigin::named
                                                         : DataFolderOrigin::standard;
}

namespace {
// The name of the owner uid has in the password database, else the number.
std::string userName(uid_t uid) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What to do about a folder of another user's, fitting who runs: root takes nothing of another user's
// (it would leave that user a folder they cannot use), anyone else may be given it.
std::string forAnotherUsersFolder() {
    if (::geteuid() == 0) return "start it as that user";
    const std::string me = userName(::geteuid());
    return "give it to " + me + " (chown " + me + ")";
}

// Said once, on the thread that found it, when the held folder's path no longer leads to it.
void tellGone(const std::string& folder, HeldDataFolder::Departure how) {
    if (how == HeldDataFolder::Departure::removed) {
        tellOnStandardError(
            "quorvane: the data folder " + escapeControlCharacters(folder) +
            " was removed while the device ran: nothing more is made or written at that path; "
            "quit, and start the device again\n");
        return;
    }
    tellOnStandardError(
        "quorvane: the data folder " + escapeControlCharacters(folder) +
        " moved away while the device ran: nothing more is made or written at that path; quit, "
        "and start the device on the folder where it is now\n");
}

// Why path (a link: its target) may not be trusted; "" when it may, or when it is not there yet.
std::string untrustedBecause(const std::string& path) {
    struct stat status {};
    // A link is followed at every later use, not only now: another user who owns it could point it
    // elsewhere once its target has been judged.
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && status.st_uid != ::geteuid()) {
        const std::string me = userName(::geteuid());
        return path + " is a link that belongs to another user (owner " + userName(status.st_uid) +
               ", mode " + octalMode(status.st_mode) +
               "): they could point it elsewhere while the device runs; put a folder or link of your own "
               "in its place (or chown -h " +
               me + " it), or start with --home and a folder of your own";
    }
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return "";
        return path + " cannot be looked at (" + std::strerror(error) +
               "); make it readable by you, or start with --home and another folder";
    }
    const bool anotherOwner = status.st_uid != ::geteuid();
    const bool writableByOthers = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!anotherOwner && !writableByOthers) return "";
    const std::string what = anotherOwner ? "belongs to another user" : "can be written by group or others";
    const std::string fix = std::string(anotherOwner ? forAnotherUsersFolder() : "") +
                            (anotherOwner && writableByOthers ? " and " : "") +
                            (writableByOthers ? "take the write permission away (chmod go-w)" : "");
    return path + " " + what + " (owner " + userName(status.st_uid) + ", mode " + octalMode(status.st_mode) +
           "): whoever can change it could read or change what the device keeps; " + fix +
           ", or start with --home and a folder of your own";
}

// The folder a path leads to, for the words: its path through links, else the path as given.
std::string resolvedPath(const std::string& path) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

// Locks the folder at entry of the data folder as the data folder itself is locked, when there is one there
// (through a link, or mounted there): nothing is made inside it. None when there is none, or when it is the
// data folder or one held already (two entries leading to one folder).
Result<std::optional<FileDescriptor>> lockOwnFolder(const std::string& path, const std::string& entry,
                                                    const FileDescriptor& dataFolder,
                                                    const std::vector<FileDescriptor>& held) {
    const std::string own = path + "/" + entry;
    FileDescriptor folder(::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    const int opening = errno;
    if (!folder.isOpen() && (opening == ENOENT || opening == ENOTDIR)) return std::optional<FileDescriptor>();
    const std::string where = resolvedPath(own);
    const std::string named =
        "the " + entry + " folder " + where + (where == own ? "" : " (where " + own + " leads)");
    if (!folder.isOpen()) return errorFromErrno("cannot hold " + named, opening);
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) return errorFromErrno("cannot hold " + named, errno);
    const auto same = [&status](const FileDescriptor& one) {
        struct stat oneStatus {};
        return ::fstat(one.get(), &oneStatus) == 0 && oneStatus.st_dev == status.st_dev &&
               oneStatus.st_ino == status.st_ino;
    };
    if (same(dataFolder) || std::any_of(held.begin(), held.end(), same))
        return std::optional<FileDescriptor>();
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Error{named +
                             " is in use by another device; quit that one first, or start with --home and "
                             "a data folder whose " +
                             entry + " folder is its own",
                         EWOULDBLOCK};
        return errorFromErrno("cannot hold " + named, errno);
    }
    return std::optional(std::move(folder));
}

// Holds path for this process: a lock on the folder itself, which no removed or replaced file lets go
// of, and on its lock file, made when missing, which other programs (flock(1)) take to keep the device
// out; both without waiting. Only a lock file that is a regular file of this user's is taken.
Result<DataFolderHold> holdDataFolder(const std::string& path) {
    const std::string lockPath = path + "/" + dataFolderLockName;
    const auto inUse = [&path, &lockPath] {
        return Error{"the data folder " + path +
                         " is in use: another program (another quorvane, or one that " + "holds " + lockPath +
                         ") has it; quit that one first, or start with --home and " + "another folder",
                     EWOULDBLOCK};
    };
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) return errorFromErrno("cannot hold the data folder " + path, errno);
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return inUse();
        return errorFromErrno("cannot hold the data folder " + path, errno);
    }
    // Then each folder of its own there is, wherever it leads, before anything is made.
    std::vector<FileDescriptor> folders;
    for (const auto& entry : dataFolderOwnEntries()) {
        auto locked = lockOwnFolder(path, entry, folder, folders);
        if (!locked) return locked.error();
        if (*locked) folders.push_back(std::move(**locked));
    }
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
        if (errno == EWOULDBLOCK) return inUse();
        return errorFromErrno("cannot hold the data folder " + path + " (" + lockPath + ")", errno);
    }
    // The folder as it is now that it is locked: its path counts only while it leads here.
    if (::fstat(folder.get(), &status) != 0)
        return errorFromErrno("cannot hold the data folder " + path, errno);
    HeldDataFolder::setGoneObserver(tellGone);
    HeldDataFolder::hold(path, status.st_dev, status.st_ino);
    return DataFolderHold(std::move(folder), std::move(lock), std::move(folders));
}
} // namespace

const std::vector<std::string>& dataFolderOwnEntries() {
    static const std::vector<std::string> entries = {"Documents",
                                                     "Documents/Deleted",
                                                     "Documents/ICloud",
                                                     "Keychain",
                                                     "Keychain/keychain.json",
                                                     "Outbox",
                                                     "iCloud",
                                                     "iCloud/.saving",
                                                     "tmp",
                                                     "Preferences.json",
                                                     "Services.json",
                                                     "Permissions.json",
                                                     "Console.log",
                                                     "Console.log.old",
                                                     "Events.log",
                                                     "DeferredAppLink.txt",
                                                     dataFolderLockName};
    return entries;
}

Result<void> judgeDataFolder(const std::string& path) {
    if (auto why = untrustedBecause(path); !why.empty())
        return Error{"refusing the data folder: " + why, EPERM};
    for (const auto& entry : dataFolderOwnEntries())
        if (auto why = untrustedBecause(path + "/" + entry); !why.empty())
            return Error{"refusing the data folder " + path + ": " + why, EPERM};
    return {};
}

namespace {
// Makes folder and the folders missing on the way to it (0700), naming the one that could not be made. For
// a standard path each is made only inside a folder this user owns.
Result<void> makeFolder(const std::string& folder, const std::string& dataFolder, DataFolderOrigin origin) {
    const auto refused = [&dataFolder](const std::string& why) {
        return Error{"cannot create the data folder " + dataFolder + ": " + why, EPERM};
    };
    std::filesystem::path step;
    for (const auto& part : std::filesystem::path(folder)) {
        step /= part;
        if (part.empty() || part == "/") continue;
        struct stat status {};
        if (::stat(step.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
        const std::string parent = step.parent_path().string();
        if (origin == DataFolderOrigin::standard && ::stat(parent.c_str(), &status) == 0 &&
            status.st_uid != ::geteuid())
            return refused(step.string() + " would be made inside " + parent +
                           ", which belongs to another user (owner " + userName(status.st_uid) + "); " +
                           (::geteuid() == 0 ? "start it as that user, or " : "") +
                           "start with --home and a folder of your own");
        if (::mkdir(step.c_str(), privateFolderMode) != 0 && errno != EEXIST)
            return errorFromErrno(refused("cannot create " + step.string()).localizedDescription, errno);
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return errorFromErrno(refused("cannot create " + folder).localizedDescription, errno);
    if (!S_ISDIR(status.st_mode))
        return errorFromErrno(refused("cannot create " + folder).localizedDescription, EEXIST);
    return {};
}
} // namespace

Result<void> DataFolderHold::holdFolder(const std::string& path, const std::string& entry) {
    auto locked = lockOwnFolder(path, entry, folder_, folders_);
    if (!locked) return locked.error();
    if (*locked) folders_.push_back(std::move(**locked));
    return {};
}

DataFolderHold::~DataFolderHold() {
    struct stat status {};
    if (folder_.isOpen() && ::fstat(folder_.get(), &status) == 0)
        HeldDataFolder::release(status.st_dev, status.st_ino);
}

Result<DataFolderHold> prepareDataFolder(const std::string& path, DataFolderOrigin origin) {
    // The folder itself first (a second device finds it there), then nothing more before it is judged and
    // held.
    if (auto created = makeFolder(path, path, origin); !created) return created.error();
    if (auto judged = judgeDataFolder(path); !judged) return judged.error();
    auto hold = holdDataFolder(path);
    if (!hold) return hold;
    if (auto created = makeFolder(path + "/Documents", path, DataFolderOrigin::named); !created)
        return created.error();
    // Held as the folders there were, once made.
    if (auto held = hold->holdFolder(path, "Documents"); !held) return held.error();
    return hold;
}

void writeConsoleInDataFolder(const std::string& path, bool verbose) {
    const std::string file = path + "/Console.log";
    if (writeConsoleToFile(file, verbose)) return;
    const int error = errno;
    tellOnStandardError("quorvane: cannot write " + escapeControlCharacters(file) + " (" +
                        std::strerror(error) + "); console lines are " +
                        (verbose ? "shown on stderr only" : "dropped (--verbose shows them)") + "\n");
}
