/*
 * Creates a new recording's file without a visible name and names it later. create prefers an
 * anonymous O_TMPFILE file in the target folder. If that or /proc is unavailable, it makes a file
 * under a random hidden ".recording-" name. giveName then links or renames the file to the wished
 * path without replacing an existing file, moving to a free variant when the name is taken. The
 * destructor unlinks a hidden file that was never named, and removeLeftovers clears such files
 * left in a folder.
 */
#include "recording/UnlistedFile.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/URL.h"
#include "shared/DocumentsLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A name taken by someone else between the look and the link is tried again this often.
constexpr int namingAttempts = 100;
constexpr int hiddenNameAttempts = 100;

// A /proc path to the open file, which linkat with AT_SYMLINK_FOLLOW can give a name.
std::string descriptorPath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

constexpr std::string_view hiddenPrefix = ".recording-";
constexpr std::string_view hiddenSuffix = ".mp3";
constexpr std::size_t hiddenDigits = 16;

std::string hiddenName() {
    // One generator per thread, seeded once from random_device.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[hiddenDigits + 1];
    // A 64-bit value as 16 zero-padded lowercase hex digits.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(hiddenPrefix) + digits + std::string(hiddenSuffix);
}

// Accepts only the shape hiddenName makes: exactly 31 characters, with lowercase hex between the
// prefix and suffix.
bool isHiddenName(std::string_view name) {
    if (name.size() != hiddenPrefix.size() + hiddenDigits + hiddenSuffix.size() ||
        !name.starts_with(hiddenPrefix) || !name.ends_with(hiddenSuffix))
        return false;
    const auto digits = name.substr(hiddenPrefix.size(), hiddenDigits);
    return std::all_of(digits.begin(), digits.end(), [](char digit) {
        return (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f');
    });
}

} // namespace

void UnlistedFile::removeLeftovers(const std::string& folder) {
    // O_NOFOLLOW refuses a folder that is itself a symlink.
    FileDescriptor folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folderDescriptor.isOpen()) return;
    // The listing gets a duplicate descriptor because closedir closes its own, while
    // folderDescriptor stays open for fstatat and unlinkat.
    DIR* listing = ::fdopendir(::fcntl(folderDescriptor.get(), F_DUPFD_CLOEXEC, 0));
    if (!listing) return;
    // Names are collected first and unlinked after the listing is closed, so removals do not
    // happen while readdir walks the folder.
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isHiddenName(entry->d_name)) continue;
        struct stat status {};
        // Only a regular file of this user's: anything else under such a name is not a recording's.
        if (::fstatat(folderDescriptor.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
            leftovers.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const auto& name : leftovers) {
        // A name that cannot be unlinked is skipped silently.
        if (::unlinkat(folderDescriptor.get(), name.c_str(), 0) == 0)
            consoleLog("Removed " + name + ", left by a recording that was cut short");
    }
}

Result<UnlistedFile> UnlistedFile::create(const std::string& path, mode_t mode) {
    const std::string name = lastPathComponent(path);
    const std::string folder = stringByDeletingLastPathComponent(path);
    const auto cannotOpen = [&name](int error) {
        return errorFromErrno("Cannot open " + name + " for writing", error);
    };
    if (auto allowed = HeldDataFolder::checkWriteIn(folder); !allowed)
        return Error{"Cannot open " + name + " for writing: " + allowed.error().localizedDescription,
                     allowed.error().code};
    // Makes a file with no name in the folder; it exists only through this descriptor until
    // linked.
    FileDescriptor unnamed(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    // Naming it goes through /proc; without /proc it takes the hidden name instead.
    if (unnamed.isOpen() && ::access(descriptorPath(unnamed.get()).c_str(), F_OK) == 0)
        return UnlistedFile(std::move(unnamed), std::nullopt);
    // These errors mean the folder itself cannot take a new file, so they are reported at once.
    // Other failures fall through to the hidden name.
    if (!unnamed.isOpen() && (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS ||
                              errno == ENOSPC || errno == EDQUOT))
        return cannotOpen(errno);
    for (int attempt = 0; attempt < hiddenNameAttempts; ++attempt) {
        std::string hidden = stringByAppendingPathComponent(folder, hiddenName());
        FileDescriptor file(
            ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.isOpen()) return UnlistedFile(std::move(file), std::move(hidden));
        // Only a name collision leads to another random name.
        if (errno != EEXIST) return cannotOpen(errno);
    }
    // After 100 collisions, the error reported is EEXIST.
    return cannotOpen(EEXIST);
}

UnlistedFile::UnlistedFile(UnlistedFile&& other) noexcept
    : file_(std::move(other.file_)), hiddenPath_(std::exchange(other.hiddenPath_, std::nullopt)) {}

UnlistedFile::~UnlistedFile() {
    // Only a file still under its hidden name has a name to remove; an anonymous or named file is
    // left.
    if (hiddenPath_) ::unlink(hiddenPath_->c_str());
}

Result<FileDescriptor> UnlistedFile::descriptor() const {
    // The caller gets its own duplicate descriptor; file_ stays owned here.
    FileDescriptor copy(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy.isOpen()) return errorFromErrno("Cannot open the new recording", errno);
    return copy;
}

bool UnlistedFile::linkAs(const std::string& path) {
    // An anonymous file gets its name through /proc. A taken path fails with EEXIST and leaves the
    // state unchanged.
    if (!hiddenPath_)
        return ::linkat(AT_FDCWD, descriptorPath(file_.get()).c_str(), AT_FDCWD, path.c_str(),
                        AT_SYMLINK_FOLLOW) == 0;
    // RENAME_NOREPLACE fails on a taken name. On success, the destructor no longer has a hidden
    // name to remove.
    if (::renameat2(AT_FDCWD, hiddenPath_->c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        hiddenPath_.reset();
        return true;
    }
    // A file system without the no-replace move: a link fails the same way on a taken name.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // errno from a failed link is left for giveName to read.
    if (::link(hiddenPath_->c_str(), path.c_str()) != 0) return false;
    ::unlink(hiddenPath_->c_str());
    hiddenPath_.reset();
    return true;
}

Result<std::string> UnlistedFile::giveName(const std::string& path) {
    const std::string name = lastPathComponent(path);
    const std::string folder = stringByDeletingLastPathComponent(path);
    if (auto allowed = HeldDataFolder::checkWriteIn(folder); !allowed)
        return Error{"Cannot name the new recording " + name + ": " + allowed.error().localizedDescription,
                     allowed.error().code};
    std::optional<std::string> candidate = path;
    // Tries the wished path, then asks freePathInFolder for another after each EEXIST. It stops
    // when a name is given, when no free name is left, or after 100 attempts.
    for (int attempt = 0; attempt < namingAttempts && candidate; ++attempt) {
        if (linkAs(*candidate)) return *candidate;
        // Any failure other than a taken name ends the attempts at once.
        if (errno != EEXIST) return errorFromErrno("Cannot name the new recording " + name, errno);
        candidate = freePathInFolder(folder, name, "_");
    }
    return Error{"Cannot name the new recording " + name + ": no free name is left beside it"};
}
